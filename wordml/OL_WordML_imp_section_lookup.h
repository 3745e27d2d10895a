// The lookups of the w:sectPr that governs a node, and the marks that a body
// read in pieces leaves for them.
#pragma once

#include <libxml/tree.h>

#include <functional>

// The first w:sectPr child of a section holder, or null; the body's is looked
// up once per tree.
xmlNode* FirstSectionProperties(xmlNode* holder, xmlNode* body);
// Each w:sectPr at or below node in document order, none looked for inside one.
void ForEachSectionProperties(xmlNode* node, const std::function<void(xmlNode*)>& visit);
// A child of a body read in pieces is governed by the holder's w:sectPr, or
// with null by the body's own.
void MarkBodyChildSection(xmlNode* child, xmlNode* holder);
// The body's own w:sectPr is that one (or none, for null).
void SetBodySectionProperties(xmlNode* body, xmlNode* properties);
