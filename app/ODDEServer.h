// The server object through which start-up handles its modes: in install and
// remove mode it writes or removes the .docx file association and ends the
// program quietly; in normal mode it refreshes the association. The
// association lives under HKEY_CLASSES_ROOT: ".docx" points to the ProgID,
// whose open command starts the program's executable.
#pragma once

#include <cstdint>

#include "foundation/OAlloc.h"
#include "platform/win32.h"

// The modes of the constructor.
constexpr int32_t kInstallMode = 0;
constexpr int32_t kRemoveMode = 1;
constexpr int32_t kNormalMode = 2;

// The fixed names of the association.
inline constexpr char kApplicationName[] = "Quillbarrow";
inline constexpr char kProgId[] = "Quillbarrow.Quillbarrow";
inline constexpr char kDisplayName[] = "Quillbarrow Document";
inline constexpr char kAssociationContentType[] = "application/Quillbarrow";
inline constexpr char kDdeCommand[] = "[Open(\"%1\")]";
inline constexpr char kDdeTopic[] = "System";

class CDDEServer : public CBase {
 public:
  // Modes 0 and 1 do their work and raise kSilentAbort; mode 2 refreshes the
  // association when a display is there to serve; any other mode does nothing.
  explicit CDDEServer(int32_t mode);
  ~CDDEServer() override;

  // Writes the association, each value only when it is missing or different;
  // asks question 10136 before another program's handling is replaced.
  void RegisterAssociation(const char* extension, const char* executablePath, const char* contentType);
  // Removes the ProgID's keys and the extension's values that are ours.
  void UnregisterAssociation(const char* extension, const char* executablePath, const char* contentType);
  // True when the association may be taken over; asks at most once per object.
  bool AskDefaultApp();

  uint8_t started;
  uint8_t askedDefaultApp;
};

// The longest path an "open" command may carry: a FileRecord's folder holds
// fewer bytes, and a name longer than kMaxOpenName cannot be a file's.
constexpr size_t kMaxOpenPath = 511;
constexpr size_t kMaxOpenName = 255;

// Reads an execute command's data (not zero-terminated; the copy is): true
// when it begins [open("path")] with the word in any case and a path that is
// not empty and fits; the path is copied into `path` (kMaxOpenPath + 1 bytes).
bool ParseOpenCommand(const uint8_t* data, size_t size, char* path);

// 0 neither created nor opened, 1 created now, 2 existed and opened.
int32_t CreateRegKey(HKEY parent, const char* subkey, HKEY* key);
// 0 failed, 2 opened.
int32_t OpenRegKey(HKEY parent, const char* subkey, HKEY* key);
