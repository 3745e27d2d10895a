// The server object through which start-up handles its modes: in install and
// remove mode it writes or removes the .docx file association and ends the
// program quietly; in normal mode it serves "open" requests on the service
// "Quillbarrow", topic "System", and refreshes the association. The
// association lives under HKEY_CLASSES_ROOT: ".docx" points to the ProgID,
// whose open command starts the program's executable.
//
// A request received during start-up is held in gPendingOpen (a later one
// replaces it); one received while the main loop runs converts at once; one
// received while a batch runs, or at start-up when the command line names
// files, waits in order and is converted when that batch has returned.
#pragma once

#include <cstdint>

#include "foundation/OAlloc.h"
#include "platform/dde.h"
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

// The start-up wait, in milliseconds.
constexpr UINT kStartupWait = 1024;

class CDDEServer : public CBase {
 public:
  // Modes 0 and 1 do their work and raise kSilentAbort. Mode 2 sets
  // gDDEServer, starts the service, refreshes the association when a display
  // is there to serve and, when the command line names no file, dispatches
  // messages for kStartupWait ms. Any other mode does nothing.
  explicit CDDEServer(int32_t mode);
  // Stops the service, forgets the waiting requests, clears gDDEServer.
  ~CDDEServer() override;

  // True when the service was registered now; false when it already runs or
  // cannot be had (the handles made so far stay for Stop).
  bool Start();
  // Ends the service and frees its names; true.
  bool Stop();
  // The DDE result of one transaction: connect accepts only our service and
  // topic, execute carries out the command and answers DDE_FACK.
  HDDEDATA HandleTransaction(UINT type, UINT format, HCONV conversation, HSZ handle1, HSZ handle2,
                             HDDEDATA data, UINT_PTR data1, UINT_PTR data2);

  // Writes the association, each value only when it is missing or different;
  // asks question 10136 before another program's handling is replaced.
  void RegisterAssociation(const char* extension, const char* executablePath, const char* contentType);
  // Removes the ProgID's keys and the extension's values that are ours.
  void UnregisterAssociation(const char* extension, const char* executablePath, const char* contentType);
  // True when the association may be taken over; asks at most once per object.
  bool AskDefaultApp();

  uint8_t started;
  uint8_t askedDefaultApp;
  HSZ service;
  HSZ topic;
  DWORD instance;
};

// The running server in normal mode, else null; the DDE callback reaches it.
extern CDDEServer* gDDEServer;
// 1 once the start-up wait's timer has ticked.
extern int16_t gStartupWaitOver;

// The callback given to DdeInitializeA: HandleTransaction of gDDEServer.
HDDEDATA DdeCallback(UINT type, UINT format, HCONV conversation, HSZ handle1, HSZ handle2, HDDEDATA data,
                     UINT_PTR data1, UINT_PTR data2);
// Parses one execute command and converts, holds or queues its file.
void DdeExecute(HDDEDATA data);
// The start-up wait's timer: sets gStartupWaitOver.
void DdeTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
// Converts the waiting requests, in the order they came, each through
// ConvertFile; those that come meanwhile are converted too. Does nothing while
// a batch runs or when called from inside itself. Raises nothing.
void ConvertWaitingRequests();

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
