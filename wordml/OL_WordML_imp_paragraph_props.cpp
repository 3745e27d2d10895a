// Paragraph format: the paragraph-properties reader, which fills a Rule from a
// w:pPr (spacing, indents, justification, direction, keep and break flags,
// borders, shading, frame, tab stops, outline level, list reference), and
// MergeRule, which layers one Rule's set fields over another's, and of its
// bit sets only the bits the source names. What a w:pPr sets itself is laid
// over what its paragraph style and list level bring, whatever the order of
// its elements. The East
// Asian line-breaking switches, w:textDirection, w:textAlignment, w:divId and
// w:cnfStyle are passed over; positional tabs make no stop.
#include <bit>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "foundation/OFail.h"
#include "foundation/OUnicode.h"
#include "foundation/OXml.h"
#include "model/OCommon.h"
#include "model/OFieldDescriptions.h"
#include "wordml/OL_WordML_imp.h"
#include "wordml/OL_WordML_imp_element_rows.h"
#include "wordml/OL_WordML_imp_records.h"
#include "wordml/OL_WordML_imp_styles.h"
#include "wordml/OL_WordML_imp_vocabulary.h"

static const char kUnit[] = "OL_WordML(imp)";

namespace {

using namespace wordml_rows;

// On/off elements that set one keepandPageBreak flag.
struct KeepRow {
  const char* name;
  int16_t flag;
};
constexpr KeepRow kKeepRows[] = {
    {"keepNext", kKeepNext},
    {"keepLines", kKeepLines},
    {"pageBreakBefore", kPageBreakBefore},
    {"suppressLineNumbers", kSuppressLineNumbers},
    {"suppressAutoHyphens", kSuppressHyphens},
};

// "start" and "end" name the sides of the paragraph's direction, as "left" and "right" do.
constexpr KeywordRow kTabJustRows[] = {
    {"left", 0}, {"center", 1}, {"right", 2}, {"decimal", 4}, {"bar", 5},
    {"list", 6}, {"num", 6},    {"start", 0}, {"end", 2},
};
constexpr KeywordTable kTabJustTable = {kTabJustRows, int16_t(sizeof kTabJustRows / sizeof kTabJustRows[0]),
                                        0};

constexpr KeywordRow kTabLeaderRows[] = {
    {"none", 0},          {"dot", 0x2E},   {"hyphen", 0x2D},
    {"underscore", 0x5F}, {"heavy", 0x3D}, {"middle-dot", int16_t(0xFFA5)},
};
constexpr KeywordTable kTabLeaderTable = {kTabLeaderRows,
                                          int16_t(sizeof kTabLeaderRows / sizeof kTabLeaderRows[0]), 0};

constexpr KeywordRow kLineRuleRows[] = {{"auto", -1}, {"exact", 1}, {"at-least", 0}};
constexpr KeywordTable kLineRuleTable = {kLineRuleRows, 3, 2};
constexpr int16_t kLineRuleUnknown = 2;

// The attribute (the first of the names present) as a measure in that unit;
// false when absent.
template <typename... Names>
bool ReadNumberAny(const xmlNode* element, MeasureUnit unit, int32_t* value, Names... names) {
  int16_t found = 0;
  for (const char* name : {static_cast<const char*>(names)...}) {
    int32_t number = GetMeasureAttr(element, name, &found, unit);
    if (!found) continue;
    *value = number;
    return true;
  }
  return false;
}

void ReadSpacing(const xmlNode* element, Rule* rule) {
  int32_t value = 0;
  if (ReadNumberAny(element, MeasureUnit::kTwips, &value, "before")) {
    rule->spaceBefore = ClampTo<int16_t>(value);
    rule->spaceBeforeUnit = 0;
    SetParam(rule, RuleBit::spaceBefore);
    SetParam(rule, RuleBit::spaceBeforeUnit);
  }
  if (ReadNumberAny(element, MeasureUnit::kNumber, &value, "beforeLines", "before-lines")) {
    rule->spaceBefore = ClampTo<int16_t>(value);
    rule->spaceBeforeUnit = -1;
    SetParam(rule, RuleBit::spaceBefore);
    SetParam(rule, RuleBit::spaceBeforeUnit);
  }
  if (ReadNumberAny(element, MeasureUnit::kTwips, &value, "after")) {
    rule->spaceAfter = ClampTo<int16_t>(value);
    rule->spaceAfterUnit = 0;
    SetParam(rule, RuleBit::spaceAfter);
    SetParam(rule, RuleBit::spaceAfterUnit);
  }
  if (ReadNumberAny(element, MeasureUnit::kNumber, &value, "afterLines", "after-lines")) {
    rule->spaceAfter = ClampTo<int16_t>(value);
    rule->spaceAfterUnit = -1;
    SetParam(rule, RuleBit::spaceAfter);
    SetParam(rule, RuleBit::spaceAfterUnit);
  }
  int32_t line = 0;
  if (ReadNumberAny(element, MeasureUnit::kTwips, &line, "line")) {
    rule->leading = ClampTo<int16_t>(line);
    SetParam(rule, RuleBit::leading);
  }
  int16_t found = 0;
  char* lineRule = GetStringAttrAny(element, &found, 2, "lineRule", "line-rule");
  if (!found) return;
  int32_t unit = LookupKeyword(kLineRuleTable, lineRule);
  if (unit == -1) {
    // "auto" takes the number of "line" again, 0 without one.
    rule->leading = ClampTo<int16_t>(line);
  }
  // A rule of no known kind gives no unit.
  if (unit == kLineRuleUnknown) return;
  rule->leadingUnit = int16_t(unit);
  SetParam(rule, RuleBit::leadingUnit);
}

// The sides are those of the paragraph's direction: "start" and "end", the
// later names, are read as "left" and "right", which name them too.
void ReadIndentation(const xmlNode* element, Rule* rule) {
  // The character forms count hundredths of a character.
  constexpr MeasureUnit kTwips = MeasureUnit::kTwips;
  constexpr MeasureUnit kChars = MeasureUnit::kNumber;
  const struct {
    std::initializer_list<const char*> names;
    int32_t Rule::*field;
    int32_t bit;
    MeasureUnit unit;
  } indents[] = {
      {{"left", "start"}, &Rule::indentLeft, RuleBit::indentLeft, kTwips},
      {{"leftChars", "left-chars", "startChars"}, &Rule::indentLeftCh, RuleBit::indentLeftCh, kChars},
      {{"right", "end"}, &Rule::indentRight, RuleBit::indentRight, kTwips},
      {{"rightChars", "right-chars", "endChars"}, &Rule::indentRightCh, RuleBit::indentRightCh, kChars},
      {{"hanging"}, &Rule::indentHanging, RuleBit::indentHanging, kTwips},
      {{"hangingChars", "hanging-chars"}, &Rule::indentHangingCh, RuleBit::indentHangingCh, kChars},
      {{"firstLine", "first-line"}, &Rule::indentFirst, RuleBit::indentFirst, kTwips},
      {{"firstLineChars", "first-line-chars"}, &Rule::indentFirstCh, RuleBit::indentFirstCh, kChars}};
  for (const auto& indent : indents) {
    for (const char* name : indent.names) {
      int32_t value = 0;
      if (!ReadNumberAny(element, indent.unit, &value, name)) continue;
      rule->*indent.field = value;
      SetParam(rule, indent.bit);
      break;
    }
  }
}

void ReadParagraphBorders(const xmlNode* element, Rule* rule, NamedBits* named) {
  const struct {
    const char* name;
    Border Rule::*border;
    int16_t flag;
    int32_t bit;
  } sides[] = {{"top", &Rule::borderTop, kTopSide, RuleBit::borderTop},
               {"left", &Rule::borderLeft, kLeftSide, RuleBit::borderLeft},
               {"bottom", &Rule::borderBottom, kBottomSide, RuleBit::borderBottom},
               {"right", &Rule::borderRight, kRightSide, RuleBit::borderRight}};
  int16_t before = rule->borderType;
  for (xmlNode* child = element->children; child; child = child->next) {
    for (const auto& side : sides) {
      if (!IsElement(child, "w", side.name)) continue;
      ReadBorder(child, &(rule->*side.border));
      rule->borderType |= side.flag;
      named->borders |= side.flag;
      SetParam(rule, side.bit);
      break;
    }
  }
  if (rule->borderType != before) SetParam(rule, RuleBit::borderType);
}

// The stops of w:tabs over the ones the Rule has. The record holds 65 stops:
// a further stop is passed over, a removal still applies, and is named.
void ReadTabStops(const xmlNode* element, Tabs* tabs, NamedBits* named) {
  int16_t count = tabs->count < 0 ? 0 : (tabs->count > kMaxTabs ? kMaxTabs : tabs->count);
  for (xmlNode* child = element->children; child; child = child->next) {
    if (!IsElement(child, "w", "tab")) continue;
    if (count < kMaxTabs) tabs->tab[count] = Tab{};
    Tab stop = {};
    int16_t found = 0;
    char* kind = GetStringAttr(child, "val", &found);
    bool removal = kind && CompareNames(kind, "clear") == 0;
    if (kind && !removal) stop.tabJust = int16_t(LookupKeyword(kTabJustTable, kind));
    char* leader = GetStringAttr(child, "leader", &found);
    if (leader) stop.tabLead = int16_t(LookupKeyword(kTabLeaderTable, leader));
    int32_t position = GetMeasureAttr(child, "pos", &found, MeasureUnit::kTwips);
    if (!found) continue;
    stop.tabIndent = ClampTo<int16_t>(position);
    if (removal) {
      AddClearedTab(named, stop.tabIndent);
      for (int16_t i = 0; i < count; i++) {
        if (tabs->tab[i].tabIndent != stop.tabIndent) continue;
        std::memmove(&tabs->tab[i], &tabs->tab[i + 1], size_t(count - i - 1) * sizeof(Tab));
        count--;
        tabs->tab[count] = Tab{};
        break;
      }
    } else if (count < kMaxTabs) {
      tabs->tab[count++] = stop;
    }
  }
  tabs->count = count;
}

// The named bits of the source replace the destination's.
void MergeNamed(int16_t* to, int16_t from, int16_t mask) { *to = int16_t((*to & ~mask) | (from & mask)); }

// The source's stops over the destination's: the positions the source
// removes go first, then each of its stops replaces the one at its position,
// or is added while there is room.
void MergeTabStops(Tabs* to, const Tabs* from, const NamedBits* named) {
  int16_t count = to->count < 0 ? 0 : (to->count > kMaxTabs ? kMaxTabs : to->count);
  const int16_t cleared =
      named->clearedTabs < 0 ? 0 : (named->clearedTabs > kMaxTabs ? kMaxTabs : named->clearedTabs);
  for (int16_t c = 0; c < cleared; c++) {
    for (int16_t i = 0; i < count; i++) {
      if (to->tab[i].tabIndent != named->clearedTab[c]) continue;
      std::memmove(&to->tab[i], &to->tab[i + 1], size_t(count - i - 1) * sizeof(Tab));
      to->tab[--count] = Tab{};
      break;
    }
  }
  const int16_t added = from->count < 0 ? 0 : (from->count > kMaxTabs ? kMaxTabs : from->count);
  for (int16_t a = 0; a < added; a++) {
    int16_t at = 0;
    while (at < count && to->tab[at].tabIndent != from->tab[a].tabIndent) at++;
    if (at < count)
      to->tab[at] = from->tab[a];
    else if (count < kMaxTabs)
      to->tab[count++] = from->tab[a];
  }
  to->count = count;
}

// The bits MergeRule leaves to its bit-set merges when the source names its bits.
constexpr uint64_t kRuleBitSets = (uint64_t(1) << RuleBit::borderType) |
                                  (uint64_t(1) << RuleBit::keepandPageBreak) | (uint64_t(1) << RuleBit::tabs);

// The outline level of w:outlineLvl, counted from 1.
bool OutlineValue(const xmlNode* element, int16_t* value) {
  int16_t found = 0;
  const int32_t level = GetIntAttr(element, "val", &found);
  if (!found) return false;
  *value = ClampTo<int16_t>(int64_t(level) + 1);
  return true;
}

constexpr SimpleRow<Rule> kSimpleRows[] = {
    {"bidi", &Rule::direction, RuleBit::direction, OnOffValue},
    {"contextualSpacing", &Rule::contextualSpacing, RuleBit::contextualSpacing, OnOffValue},
    {"jc", &Rule::justification, RuleBit::justification, KeywordsValue<JustificationKeywords>},
    {"outlineLvl", &Rule::outlineLevelOrSubdocument, RuleBit::outlineLevelOrSubdocument, OutlineValue},
};

// What the readers of the other elements work on: the element's own layer
// and the bits it names, the style and list references found, and the holder.
struct ParagraphReading {
  CWordMLImporter* importer;
  TStyle* holder;
  Rule* own;
  NamedBits* named;
  xmlNode* styleElement;
  xmlNode* listReference;
};
using ElementReader = void (*)(xmlNode* element, ParagraphReading& reading);

void ReadStyleReference(xmlNode* element, ParagraphReading& reading) {
  int16_t found = 0;
  if (GetStringAttr(element, "val", &found)) reading.styleElement = element;
}

void ReadListElement(xmlNode* element, ParagraphReading& reading) { reading.listReference = element; }

void ReadFrameElement(xmlNode* element, ParagraphReading& reading) {
  ReadFrame(element, &reading.own->frame);
  reading.own->frameType = 1;
  SetParam(reading.own, RuleBit::frame);
  SetParam(reading.own, RuleBit::frameType);
}

// Only "off" says anything: widow control is on by default.
void ReadWidowControl(xmlNode* element, ParagraphReading& reading) {
  int16_t found = 0;
  int16_t on = GetBoolAttr(element, "val", &found);
  if (!found || on) return;
  reading.own->keepandPageBreak &= int16_t(~kWidowControl);
  reading.named->keep |= kWidowControl;
  SetParam(reading.own, RuleBit::keepandPageBreak);
}

void ReadBorders(xmlNode* element, ParagraphReading& reading) {
  ReadParagraphBorders(element, reading.own, reading.named);
}

void ReadParagraphShading(xmlNode* element, ParagraphReading& reading) {
  ReadShading(element, &reading.own->shading);
  reading.own->shadingType = 1;
  SetParam(reading.own, RuleBit::shading);
  SetParam(reading.own, RuleBit::shadingType);
}

void ReadTabs(xmlNode* element, ParagraphReading& reading) {
  ReadTabStops(element, &reading.own->tabs, reading.named);
  SetParam(reading.own, RuleBit::tabs);
}

void ReadSpacingElement(xmlNode* element, ParagraphReading& reading) { ReadSpacing(element, reading.own); }

void ReadIndentationElement(xmlNode* element, ParagraphReading& reading) {
  ReadIndentation(element, reading.own);
}

// The mark and section of a style or list level being read go to the
// holder; a paragraph's own are not taken from here.
void ReadMarkProperties(xmlNode* element, ParagraphReading& reading) {
  if (reading.holder) reading.importer->ReadRunProperties(element, &reading.holder->form, reading.holder, 0);
}

void ReadHeldSection(xmlNode* element, ParagraphReading& reading) {
  if (reading.holder)
    reading.importer->ReadSectionProperties(element, reading.holder->EditPage(), reading.holder, 0);
}

struct ElementRow {
  const char* name;
  ElementReader read;
};
constexpr ElementRow kElementRows[] = {
    {"pStyle", ReadStyleReference},     {"framePr", ReadFrameElement},
    {"widowControl", ReadWidowControl}, {"listPr", ReadListElement},
    {"numPr", ReadListElement},         {"pBdr", ReadBorders},
    {"shd", ReadParagraphShading},      {"tabs", ReadTabs},
    {"spacing", ReadSpacingElement},    {"ind", ReadIndentationElement},
    {"rPr", ReadMarkProperties},        {"sectPr", ReadHeldSection},
};

// The Rule an element's own settings are read into: InitRule's, with no
// change bit. The records are kept, one a depth of readings within readings
// (a list level read on the way), and laid afresh over what they held, so that
// a paragraph clears no more of one than its cells in use.
class TOwnLayer {
 public:
  TOwnLayer() {
    try {
      if (fDepth == fHeld.size()) {
        auto made = std::make_unique<Rule>();
        CopyRule(made.get(), &Start());
        fHeld.push_back(std::move(made));
      } else {
        CopyRuleOver(fHeld[fDepth].get(), &Start());
      }
    } catch (const std::bad_alloc&) {
      Throw(kNoMemory, __LINE__, kUnit);
    }
    fRule = fHeld[fDepth++].get();
  }
  ~TOwnLayer() { fDepth--; }
  TOwnLayer(const TOwnLayer&) = delete;
  TOwnLayer& operator=(const TOwnLayer&) = delete;

  Rule& operator*() const { return *fRule; }

 private:
  static const Rule& Start() {
    static const Rule start = [] {
      Rule rule;
      InitRule(&rule);
      std::memset(rule.changeBits, 0, sizeof rule.changeBits);
      return rule;
    }();
    return start;
  }

  Rule* fRule;
  static thread_local std::vector<std::unique_ptr<Rule>> fHeld;
  static thread_local size_t fDepth;
};

thread_local std::vector<std::unique_ptr<Rule>> TOwnLayer::fHeld;
thread_local size_t TOwnLayer::fDepth = 0;

}  // namespace

void AddClearedTab(NamedBits* named, int16_t position) {
  for (int16_t i = 0; i < named->clearedTabs; i++)
    if (named->clearedTab[i] == position) return;
  if (named->clearedTabs >= 0 && named->clearedTabs < kMaxTabs)
    named->clearedTab[named->clearedTabs++] = position;
}

void AddNamedBits(NamedBits* into, const NamedBits* from) {
  into->face |= from->face;
  into->faceCs |= from->faceCs;
  into->keep = int16_t(into->keep | from->keep);
  into->borders = int16_t(into->borders | from->borders);
  const int16_t cleared =
      from->clearedTabs < 0 ? 0 : (from->clearedTabs > kMaxTabs ? kMaxTabs : from->clearedTabs);
  for (int16_t i = 0; i < cleared; i++) AddClearedTab(into, from->clearedTab[i]);
}

namespace {

// The source's mask with bit n at 63 - n, as the mask routines lay it out
// (byte n / 8, highest bit first), less the bits left out. The fields lie
// past the mask, so the copies leave it as read.
uint64_t MarkedBits(const uint8_t* from, uint64_t leftOut) {
  uint64_t marked = 0;
  for (int i = 0; i < 8; i++) marked = marked << 8 | from[i];
  for (uint64_t rest = leftOut; rest != 0; rest &= rest - 1)
    marked &= ~(uint64_t(1) << (63 - std::countr_zero(rest)));
  return marked;
}

}  // namespace

void MergeMarkedFields(void* destination, const void* source, const FieldDesc* fields, size_t count,
                       uint64_t leftOut) {
  const auto* from = static_cast<const uint8_t*>(source);
  auto* to = static_cast<uint8_t*>(destination);
  const uint64_t marked = MarkedBits(from, leftOut);
  // Most blocks a style lays mark nothing.
  if (marked == 0) return;
  for (size_t i = 0; i < count; i++) {
    const FieldDesc& field = fields[i];
    if (field.uses & kNotMerged) continue;
    // A bit outside the mask raises as HasParam does.
    if (uint32_t(field.bit) > 63) {
      HasParam(source, field.bit);
      continue;
    }
    if (!(marked >> (63 - field.bit) & 1)) continue;
    std::memmove(to + field.offset, from + field.offset, field.size);
    to[field.bit / 8] |= uint8_t(0x80 >> (field.bit % 8));
  }
}

void MergeMarkedGroups(void* destination, const void* source, const FieldDesc* fields, const uint16_t* order,
                       const uint16_t* first, uint64_t leftOut) {
  const auto* from = static_cast<const uint8_t*>(source);
  auto* to = static_cast<uint8_t*>(destination);
  uint64_t marked = MarkedBits(from, leftOut);
  while (marked != 0) {
    const int bit = std::countl_zero(marked);
    marked &= ~(uint64_t(1) << (63 - bit));
    for (uint16_t k = first[bit]; k < first[bit + 1]; k++) {
      const FieldDesc& field = fields[order[k]];
      if (field.uses & kNotMerged) continue;
      std::memmove(to + field.offset, from + field.offset, field.size);
      to[bit / 8] |= uint8_t(0x80 >> (bit % 8));
    }
  }
}

void CWordMLImporter::KeepLevelText(UniChar* text, TStyle* holder) {
  if (holder) {
    if (!fHeldTexts.fLevelTexts) {
      fHeldTexts.fLevelTexts = new CArray(0, kPointerSize);
    }
    try {
      fHeldTexts.fLevelTexts->InsertAt(fHeldTexts.fLevelTexts->GetCount() + 1, &text, 1);
    } catch (...) {
      FreeAndNull(&text, __LINE__, kUnit);
      throw;
    }
    return;
  }
  // The new block is made before the old one goes, so a chunk's text never
  // has the address of the one before it.
  FreeAndNull(&fHeldTexts.fChunkLevelText, __LINE__, kUnit);
  fHeldTexts.fChunkLevelText = text;
}

void CWordMLImporter::ReleaseLevelTexts() {
  FreeAndNull(&fHeldTexts.fChunkLevelText, __LINE__, kUnit);
  if (!fHeldTexts.fLevelTexts) return;
  for (int32_t i = 1; i <= fHeldTexts.fLevelTexts->GetCount(); i++) {
    UniChar* text = PointerAt<UniChar>(fHeldTexts.fLevelTexts, i);
    FreeAndNull(&text, __LINE__, kUnit);
  }
  Dispose(&fHeldTexts.fLevelTexts);
}

void CWordMLImporter::ReadParagraphProperties(xmlNode* element, Page* page, Rule* rule, Form* form,
                                              TStyle* holder, int16_t reset) {
  if (reset == 1) std::memset(rule->changeBits, 0, sizeof rule->changeBits);
  rule->uniqueBits = GetOrMakeId(element);
  // The element's own settings are read into a layer of their own, laid last.
  TOwnLayer layer;
  Rule& own = *layer;
  NamedBits named = {};
  ParagraphReading reading = {this, holder, &own, &named, nullptr, nullptr};
  for (xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;

    if (const KeepRow* row = FindRow(child, kKeepRows)) {
      // On sets the flag, off clears it; either way the layer names it.
      if (IsElementOn(child, "w", row->name))
        own.keepandPageBreak |= row->flag;
      else
        own.keepandPageBreak &= int16_t(~row->flag);
      named.keep |= row->flag;
      SetParam(&own, RuleBit::keepandPageBreak);
      continue;
    }
    if (ReadSimpleElement(child, &own, kSimpleRows)) continue;
    if (const ElementRow* row = FindRow(child, kElementRows)) row->read(child, reading);
  }

  // The style, then the list level, then what the element sets itself.
  if (reading.styleElement) {
    char id[kStringAttrMax + 1];
    int16_t found = 0;
    std::strcpy(id, GetStringAttr(reading.styleElement, "val", &found));
    ApplyParagraphStyle(id, page, rule, form, 0);
  }
  if (reading.listReference) ReadListReference(reading.listReference, rule, holder);
  MergeRule(rule, &own, &named);
  if (holder) AddNamedBits(&holder->named, &named);
}

void CWordMLImporter::ReadListReference(xmlNode* element, Rule* rule, TStyle* holder) {
  Level* level = &rule->level;
  int16_t found = 0;
  for (xmlNode* child = element->children; child; child = child->next) {
    if (IsElement(child, "w", "ilvl")) {
      int32_t value = GetIntAttr(child, "val", &found);
      if (found) level->ilvl = ClampTo<int16_t>(value);
    } else if (IsElement(child, "w", "numId") || IsElement(child, "w", "ilfo")) {
      int32_t value = GetIntAttr(child, "val", &found);
      if (found) level->ls = value;
    } else if (IsElement(child, "wx", "t")) {
      if (char* value = GetStringAttr(child, "val", &found)) {
        int32_t bytes = int32_t(std::strlen(value));
        int32_t room = bytes * 4;
        auto* text = static_cast<UniChar*>(NewBlock(uint64_t(room) + 2, __LINE__, kUnit));
        ThrowIfNull(text, __LINE__, kUnit);
        int32_t read = bytes;
        Utf8ToUtf16(text, &room, value, &read);
        KeepLevelText(text, holder);
        level->text = text;
        level->textLength = room / int32_t(sizeof(UniChar));
      }
      int32_t before = GetMeasureAttr(child, "wTabBefore", &found, MeasureUnit::kTwips);
      if (found) level->wTabBefore = ClampTo<int16_t>(before);
      int32_t after = GetMeasureAttr(child, "wTabAfter", &found, MeasureUnit::kTwips);
      if (found) level->wTabAfter = ClampTo<int16_t>(after);
    } else if (IsElement(child, "wx", "font")) {
      char* value = GetStringAttr(child, "val", &found);
      if (value && std::strlen(value) < 128) std::strcpy(level->font, value);
    }
  }
  MergeListLevel(rule, holder ? &holder->named : nullptr);
  SetParam(rule, RuleBit::level);
}

void CWordMLImporter::MergeRule(Rule* destination, const Rule* source, const NamedBits* named) {
  // The row definition goes over as far as the cells in use of either.
  constexpr uint64_t kRowsBit = uint64_t(1) << RuleBit::rows;
  MergeTableFields<kRuleFields>(destination, source, (named ? kRuleBitSets : 0) | kRowsBit);
  if (HasParam(source, RuleBit::rows) == 1) {
    CopyRowsOver(&destination->rows, &source->rows);
    SetParam(destination, RuleBit::rows);
  }
  if (!named) return;
  if (HasParam(source, RuleBit::borderType) == 1 && named->borders != 0) {
    MergeNamed(&destination->borderType, source->borderType, named->borders);
    SetParam(destination, RuleBit::borderType);
  }
  if (HasParam(source, RuleBit::keepandPageBreak) == 1 && named->keep != 0) {
    MergeNamed(&destination->keepandPageBreak, source->keepandPageBreak, named->keep);
    SetParam(destination, RuleBit::keepandPageBreak);
  }
  if (HasParam(source, RuleBit::tabs) == 1) {
    MergeTabStops(&destination->tabs, &source->tabs, named);
    SetParam(destination, RuleBit::tabs);
  }
}
