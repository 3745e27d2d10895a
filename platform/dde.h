// The DDE service of the platform layer: a Unix-domain stream socket named
// after the service in $XDG_RUNTIME_DIR/quillbarrow/ (else, or when that path
// would not fit a socket address, the private "quillbarrow" folder of the
// cache), which only the user's own processes
// reach. Each frame a peer sends becomes a queued message whose dispatch calls
// the instance's callback inside whatever loop runs; the reply goes back after
// the callback returns.
//
// Frames: connect is 'C', a length byte and the service, a length byte and the
// topic; execute is 'E', a 32-bit little-endian length (at most
// kDdeMaxExecute) and the data; the reply is 'R' and the callback's 32-bit
// little-endian result (for connect, 1 accepted or 0 refused). A reply that
// cannot be sent at once (the peer does not read) closes the conversation.
#pragma once

#include <string>

#include "platform/window.h"

struct HSZ__;
typedef HSZ__* HSZ;
struct HCONV__;
typedef HCONV__* HCONV;
struct HDDEDATA__;
typedef HDDEDATA__* HDDEDATA;

typedef HDDEDATA (*PFNCALLBACK)(UINT type, UINT format, HCONV conversation, HSZ handle1, HSZ handle2,
                                HDDEDATA data, UINT_PTR data1, UINT_PTR data2);

constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;

constexpr DWORD APPCLASS_STANDARD = 0x00000000;
constexpr DWORD APPCMD_FILTERINITS = 0x00000020;
constexpr DWORD CBF_FAIL_SELFCONNECTIONS = 0x00001000;
constexpr DWORD CBF_FAIL_POKES = 0x00010000;
constexpr DWORD CBF_SKIP_CONNECT_CONFIRMS = 0x00040000;

constexpr int CP_WINANSI = 1004;
constexpr UINT DNS_REGISTER = 0x0001;
constexpr UINT DNS_UNREGISTER = 0x0002;

constexpr UINT XTYP_ERROR = 0x8002;
constexpr UINT XTYP_CONNECT = 0x1062;
constexpr UINT XTYP_EXECUTE = 0x4050;
constexpr UINT XTYP_DISCONNECT = 0x80C2;
constexpr UINT_PTR DDE_FACK = 0x8000;

constexpr size_t kDdeMaxName = 255;
constexpr uint32_t kDdeMaxExecute = 64 * 1024;
// Conversations held at once: beyond them new peers wait in the listen queue.
constexpr size_t kDdeMaxConversations = 32;
// A conversation silent this long (ms of real time) between frames is closed.
constexpr DWORD kDdeIdleTimeout = 10000;
// A conversation whose frame is not whole this long (ms of real time) after
// its first byte is closed, however the bytes trickle in.
constexpr DWORD kDdeFrameTimeout = 10000;
// After an accept fails for want of descriptors, the listener rests (ms).
constexpr DWORD kDdeAcceptPause = 1000;
// How often (ms) silent conversations and a resting listener are looked at.
constexpr DWORD kDdeWatchInterval = 500;

// One instance per process; a second call fails with DMLERR_DLL_USAGE.
UINT DdeInitializeA(DWORD* instance, PFNCALLBACK callback, DWORD flags, DWORD reserved);
// Names are interned without regard to ASCII case, so equal names give equal
// handles; each call takes a reference that DdeFreeStringHandle gives back.
HSZ DdeCreateStringHandleA(DWORD instance, const char* name, int codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ handle);
// DNS_REGISTER binds the service's socket: a stale socket is removed and bound
// again, a live one fails. Null on failure.
HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ reserved, UINT command);
// Copies at most `size` bytes from `offset`; with a null buffer, the size.
DWORD DdeGetData(HDDEDATA data, BYTE* buffer, DWORD size, DWORD offset);
// Ends the registration and closes every conversation.
BOOL DdeUninitialize(DWORD instance);

// For tests: the idle time in place of kDdeIdleTimeout; 0 restores it.
void SetDdeIdleTimeout(DWORD milliseconds);
// For tests: the frame time in place of kDdeFrameTimeout; 0 restores it.
void SetDdeFrameTimeout(DWORD milliseconds);

// The socket of a service; false when no private folder can be had or the
// path would not fit a socket address. `create` makes the folder.
bool DdeServicePath(const char* service, bool create, std::string* path);
