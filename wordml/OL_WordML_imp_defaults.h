// The bottom layers of every chunk's format, laid once a story and copied
// for each chunk after its first.
#pragma once

#include <libxml/tree.h>

#include <cstdint>

#include "model/OCommon.h"

// The left and right margins of a section that names none, in twips: an inch,
// as on its other sides.
constexpr int16_t kUnstatedSideMargin = 1440;

// The bottom layers a story's chunks are laid from: made at its first chunk
// (LayChunkDefaults) and copied for every chunk after it.
struct ChunkDefaults {
  Page page;
  Rule rule;
  Form form;
  // The number of the chunks laid from these alone and the section
  // properties read over them (ParamBlock.laidFormats); 0 until one is.
  uint32_t laid = 0;
  const xmlNode* laidSection = nullptr;
  // The section properties read last over the page of these defaults, in a
  // story held whole, and the page they gave; null until some are.
  const xmlNode* readSection = nullptr;
  Page readPage;
};
