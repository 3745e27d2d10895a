// How a registry row is written: the descriptor of an importer or an
// exporter from the few fields in which the rows differ.
#pragma once

#include <cstddef>
#include <cstdint>

#include "translators/OTranslator.h"

namespace translator_rows {

constexpr FileTypeCode kUnknownCode = MakeTypeCode('?', '?', '?', '?');
constexpr FileTypeCode kTextCode = MakeTypeCode('T', 'E', 'X', 'T');
constexpr FileTypeCode kTextCreator = MakeTypeCode('t', 't', 'x', 't');
constexpr FileKind kUnusedKind = {0, kUnknownCode, kUnknownCode, "", ""};
constexpr FileKind kAnyFile = {kAnyFileKind, kUnknownCode, kUnknownCode, "", ""};
constexpr FileSignature kNoSignature = {0, 0, {}};

// The application a row's files are offered to.
struct OpenWith {
  FileTypeCode type;
  FileTypeCode creator;
  const char* extension;
  const char* name;
};
constexpr OpenWith kNoOpenWith = {0, 0, "", ""};

template <size_t N>
constexpr void CopyText(char (&field)[N], const char* text) {
  size_t i = 0;
  for (; text[i] && i + 1 < N; i++) field[i] = text[i];
  for (; i < N; i++) field[i] = 0;
}

// What every row holds: conversion mode 1, file mode 1 1, one kind row, the
// other kind rows not in use; the rest 0.
constexpr TranslatorDescriptor Row(const char* name, int usage, int preferred, int fileMode2, FileKind kind) {
  TranslatorDescriptor descriptor{};
  CopyText(descriptor.name, name);
  descriptor.usage = uint8_t(usage);
  descriptor.conversionMode = 1;
  descriptor.preferred = uint8_t(preferred);
  descriptor.fileMode1 = 1;
  descriptor.fileMode2 = uint8_t(fileMode2);
  descriptor.kindCount = 1;
  descriptor.kinds[0] = kind;
  for (int16_t i = 1; i < kMaxFileKinds; i++) descriptor.kinds[i] = kUnusedKind;
  descriptor.signatures[0] = kNoSignature;
  descriptor.signatures[1] = kNoSignature;
  return descriptor;
}

constexpr TranslatorDescriptor ImporterRow(const char* name, int usage, int preferred, int fileMode2,
                                           int checkFile, FileKind kind, FileSignature signature,
                                           OpenWith openWith) {
  TranslatorDescriptor descriptor = Row(name, usage, preferred, fileMode2, kind);
  descriptor.checkFile = uint8_t(checkFile);
  descriptor.signatureCount = signature.length != 0 ? 1 : 0;
  descriptor.signatures[0] = signature;
  descriptor.openWithType = openWith.type;
  descriptor.openWithCreator = openWith.creator;
  CopyText(descriptor.openWithExtension, openWith.extension);
  CopyText(descriptor.openWithName, openWith.name);
  return descriptor;
}

// An exporter's kind row declares its output file.
constexpr TranslatorDescriptor ExporterRow(const char* name, int usage, int fileMode2, int takesUnicode,
                                           int tableMode, int noRunStartFormats, int noPictures,
                                           uint16_t storyMask, FileKind output) {
  TranslatorDescriptor descriptor = Row(name, usage, 1, fileMode2, output);
  descriptor.takesUnicode = uint8_t(takesUnicode);
  descriptor.tableMode = uint8_t(tableMode);
  descriptor.noRunStartFormats = uint8_t(noRunStartFormats);
  descriptor.noPictures = uint8_t(noPictures);
  descriptor.storyMask = storyMask;
  return descriptor;
}

}  // namespace translator_rows
