#include "board/users/env_vfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include "platform/env.h"

namespace nuvarion::board {
namespace {

using platform::CurrentEnv;
using platform::EnvCall;

constexpr const char* kName = "nuvarion-env";

// Our file: SQLite's own "unix" file follows the header in one allocation
// of the size the VFS announces.
struct EnvFile {
  sqlite3_file base;  // first: SQLite sees an EnvFile as a sqlite3_file
  sqlite3_file* real;
};
constexpr int kHeader =
    static_cast<int>((sizeof(EnvFile) + 15) / 16 * 16);  // keeps alignment

sqlite3_vfs* Real(sqlite3_vfs* vfs) {
  return static_cast<sqlite3_vfs*>(vfs->pAppData);
}
sqlite3_file* Real(sqlite3_file* file) {
  return reinterpret_cast<EnvFile*>(file)->real;
}
const sqlite3_io_methods& Methods(sqlite3_file* file) {
  return *Real(file)->pMethods;
}

// The errno of the last call refused here, for xGetLastError (and so for
// sqlite3_system_errno); taken once.
thread_local int refused_errno = 0;

bool Refused(EnvCall call) {
  if (CurrentEnv().Allow(call)) return false;
  refused_errno = errno != 0 ? errno : EIO;
  return true;
}

int Close(sqlite3_file* f) { return Methods(f).xClose(Real(f)); }
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  return Methods(f).xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  if (Refused(EnvCall::kWrite)) return SQLITE_IOERR_WRITE;
  return Methods(f).xWrite(Real(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (Refused(EnvCall::kTruncate)) return SQLITE_IOERR_TRUNCATE;
  return Methods(f).xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  if (Refused(EnvCall::kSync)) return SQLITE_IOERR_FSYNC;
  return Methods(f).xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Methods(f).xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
  return Methods(f).xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
  return Methods(f).xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Methods(f).xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Methods(f).xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Methods(f).xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Methods(f).xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend,
           void volatile** out) {
  return Methods(f).xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Methods(f).xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Methods(f).xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int remove) {
  return Methods(f).xShmUnmap(Real(f), remove);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return Methods(f).xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  return Methods(f).xUnfetch(Real(f), offset, p);
}

// One table per version of the real file's methods, so SQLite never calls
// past what the real file has.
sqlite3_io_methods MethodsOfVersion(int version) {
  sqlite3_io_methods m{};
  m.iVersion = version;
  m.xClose = Close;
  m.xRead = Read;
  m.xWrite = Write;
  m.xTruncate = Truncate;
  m.xSync = Sync;
  m.xFileSize = FileSize;
  m.xLock = Lock;
  m.xUnlock = Unlock;
  m.xCheckReservedLock = CheckReservedLock;
  m.xFileControl = FileControl;
  m.xSectorSize = SectorSize;
  m.xDeviceCharacteristics = DeviceCharacteristics;
  if (version >= 2) {
    m.xShmMap = ShmMap;
    m.xShmLock = ShmLock;
    m.xShmBarrier = ShmBarrier;
    m.xShmUnmap = ShmUnmap;
  }
  if (version >= 3) {
    m.xFetch = Fetch;
    m.xUnfetch = Unfetch;
  }
  return m;
}

const sqlite3_io_methods kMethods[] = {MethodsOfVersion(1), MethodsOfVersion(2),
                                       MethodsOfVersion(3)};

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
         int* out_flags) {
  auto* ours = reinterpret_cast<EnvFile*>(file);
  ours->base.pMethods = nullptr;  // SQLite closes nothing that failed
  ours->real =
      reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kHeader);
  const int rc =
      Real(vfs)->xOpen(Real(vfs), name, ours->real, flags, out_flags);
  if (ours->real->pMethods == nullptr) return rc;
  const int version = ours->real->pMethods->iVersion;
  ours->base.pMethods = &kMethods[version < 1   ? 0
                                  : version > 3 ? 2
                                                : version - 1];
  return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  return Real(vfs)->xDelete(Real(vfs), name, sync_dir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return Real(vfs)->xAccess(Real(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return Real(vfs)->xFullPathname(Real(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
  return Real(vfs)->xDlOpen(Real(vfs), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
  Real(vfs)->xDlError(Real(vfs), size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* lib, const char* symbol))(void) {
  return Real(vfs)->xDlSym(Real(vfs), lib, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* lib) {
  Real(vfs)->xDlClose(Real(vfs), lib);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
  return Real(vfs)->xRandomness(Real(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) {
  return Real(vfs)->xSleep(Real(vfs), microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
  return Real(vfs)->xCurrentTime(Real(vfs), out);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
  if (refused_errno != 0) {
    const int code = refused_errno;
    refused_errno = 0;
    return code;
  }
  return Real(vfs)->xGetLastError(Real(vfs), size, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return Real(vfs)->xCurrentTimeInt64(Real(vfs), out);
}

sqlite3_vfs* Register() {
  sqlite3_vfs* real = sqlite3_vfs_find("unix");
  if (real == nullptr) return nullptr;
  static sqlite3_vfs vfs{};
  vfs.iVersion = real->iVersion < 2 ? real->iVersion : 2;
  vfs.szOsFile = kHeader + real->szOsFile;
  vfs.mxPathname = real->mxPathname;
  vfs.zName = kName;
  vfs.pAppData = real;
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  vfs.xAccess = Access;
  vfs.xFullPathname = FullPathname;
  vfs.xDlOpen = DlOpen;
  vfs.xDlError = DlError;
  vfs.xDlSym = DlSym;
  vfs.xDlClose = DlClose;
  vfs.xRandomness = Randomness;
  vfs.xSleep = Sleep;
  vfs.xCurrentTime = CurrentTime;
  vfs.xGetLastError = GetLastError;
  if (vfs.iVersion >= 2) vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return nullptr;
  return &vfs;
}

}  // namespace

const char* EnvVfsName() {
  static sqlite3_vfs* const vfs = Register();
  return vfs != nullptr ? vfs->zName : nullptr;
}

}  // namespace nuvarion::board
