// Section properties: which w:sectPr governs a paragraph.
//
// A paragraph belongs to the section that the first paragraph at or after it
// (among its siblings) ends with a w:sectPr, else to the body's own w:sectPr;
// anything in the body belongs to the section of the body's child that holds
// it (a table, a content control, custom XML), and elsewhere a paragraph in a
// table to the section of its outermost table.
// The answer for every node of a sibling group comes out of one backward pass
// over the group, kept in the nodes' _private fields, so the sections of a
// story cost one walk however many paragraphs and runs ask. The body's own
// _private keeps its first w:sectPr child.
//
// A body read in pieces has its children's answers given to them as they are
// read, from what the first reading found (MarkBodyChildSection), and the
// body's own w:sectPr given to the body (SetBodySectionProperties).
#include "wordml/OL_WordML_imp_section_lookup.h"

#include "foundation/OXml.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_body_reader.h"
#include "wordml/OL_WordML_imp_story_items.h"

namespace {

// Kept in _private: no paragraph at or after this node holds a w:sectPr.
char gNoSectionMark;

void MarkSiblingSections(xmlNode* node, xmlNode* body) {
  xmlNode* last = node->parent ? node->parent->last : nullptr;
  if (!last) {
    last = node;
    while (last->next) last = last->next;
  }
  void* holder = &gNoSectionMark;
  for (xmlNode* sibling = last; sibling; sibling = sibling->prev) {
    if (IsElement(sibling, "w", "p")) {
      xmlNode* properties = FindElement(sibling->children, "w", "sectPr", 1);
      if (properties) holder = properties->parent;
    }
    if (sibling != body) sibling->_private = holder;
  }
}

}  // namespace

void ForEachSectionProperties(xmlNode* node, const std::function<void(xmlNode*)>& visit) {
  if (IsElement(node, "w", "sectPr")) {
    visit(node);
    return;
  }
  for (xmlNode* child = WalksInto(node) ? node->children : nullptr; child; child = child->next)
    ForEachSectionProperties(child, visit);
}

void MarkBodyChildSection(xmlNode* child, xmlNode* holder) {
  child->_private = holder ? static_cast<void*>(holder) : &gNoSectionMark;
}

void SetBodySectionProperties(xmlNode* body, xmlNode* properties) {
  body->_private = properties ? static_cast<void*>(properties) : &gNoSectionMark;
}

xmlNode* FirstSectionProperties(xmlNode* holder, xmlNode* body) {
  if (!holder) return nullptr;
  if (holder != body) return FindElement(holder->children, "w", "sectPr", 0);
  if (!holder->_private) {
    xmlNode* properties = FindElement(holder->children, "w", "sectPr", 0);
    holder->_private = properties ? static_cast<void*>(properties) : &gNoSectionMark;
  }
  return holder->_private == &gNoSectionMark ? nullptr : static_cast<xmlNode*>(holder->_private);
}

xmlNode* CWordMLImporter::FindSection(xmlNode* node) {
  if (node) {
    // A sub-section anywhere above wins over a nearer section: one walk.
    xmlNode* section = nullptr;
    xmlNode* table = nullptr;
    xmlNode* bodyChild = nullptr;
    bool inBox = false;
    // A body read in pieces holds the children being read outside its tree.
    xmlNode* holder = fTree.fPieces && fTree.fPieces->fReader ? fTree.fPieces->fReader->Holder() : nullptr;
    for (xmlNode *a = node->parent, *below = node; a; below = a, a = a->parent) {
      if (IsElement(a, "wx", "sub-section")) return a;
      if (!section && IsElement(a, "wx", "sect")) section = a;
      if (IsElement(a, "w", "tbl")) table = a;
      if (IsElement(a, "w", "txbxContent") || IsElement(a, "v", "textbox")) inBox = true;
      if (a == fTree.fBody || (holder && a == holder)) bodyChild = below;
    }
    if (section) return section;
    // A node of the body's text belongs where the body's child that holds it
    // stands (a table, a content control, custom XML); elsewhere a paragraph
    // in a table belongs where its outermost table stands.
    if (bodyChild && !inBox)
      node = bodyChild;
    else if (table)
      node = table;
    if (node != fTree.fBody) {
      if (!node->_private) MarkSiblingSections(node, fTree.fBody);
      if (node->_private != &gNoSectionMark) return static_cast<xmlNode*>(node->_private);
    }
  }
  return FirstSectionProperties(fTree.fBody, fTree.fBody) ? fTree.fBody : nullptr;
}
