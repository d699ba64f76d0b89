// The trust check of a plug-in DLL on Windows. Code in it runs as the user,
// so the file and its folder must belong to the user or to those who already
// control the machine (administrators, the system, the installer service),
// and no access rule may let anyone else change the file or put another in
// its place. Links and other reparse points are refused rather than followed:
// what they point at can change after the check.
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "shell/PluginTrust.h"
#include "shell/win32/WideText.h"

namespace banvero {

namespace {

// The installer service's account, which owns the system's own files.
constexpr wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// Rights that change a file or what its folder holds.
constexpr DWORD kFileWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_WRITE | GENERIC_ALL;
constexpr DWORD kFolderWriteRights = kFileWriteRights | FILE_DELETE_CHILD;

class THandle {
 public:
  explicit THandle(HANDLE handle) : handle_(handle) {}
  ~THandle() {
    if (Valid()) ::CloseHandle(handle_);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The accounts trusted to own plug-ins and to change them.
class TTrustedAccounts {
 public:
  TTrustedAccounts() {
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
      const THandle owned(token);
      DWORD size = 0;
      ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
      user_.resize(size);
      if (size == 0 || !::GetTokenInformation(token, TokenUser, user_.data(), size, &size)) user_.clear();
    }
    AddWellKnown(WinLocalSystemSid);
    AddWellKnown(WinBuiltinAdministratorsSid);
    // Only a placeholder for what new objects inherit: it grants nothing here.
    AddWellKnown(WinCreatorOwnerSid);
    PSID installer = nullptr;
    if (::ConvertStringSidToSidW(kTrustedInstaller, &installer)) {
      Add(installer);
      ::LocalFree(installer);
    }
  }

  bool Trusted(PSID sid) const {
    if (sid == nullptr || !::IsValidSid(sid)) return false;
    if (!user_.empty() && ::EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid)) return true;
    for (const std::vector<BYTE>& known : others_) {
      if (::EqualSid(sid, const_cast<BYTE*>(known.data()))) return true;
    }
    return false;
  }

 private:
  void AddWellKnown(WELL_KNOWN_SID_TYPE type) {
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    if (::CreateWellKnownSid(type, nullptr, sid.data(), &size)) others_.push_back(sid);
  }
  void Add(PSID sid) {
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    others_.emplace_back(bytes, bytes + ::GetLengthSid(sid));
  }

  std::vector<BYTE> user_;
  std::vector<std::vector<BYTE>> others_;
};

// "" when owner and access rules may be trusted, else why not.
std::string SecurityReason(HANDLE handle, DWORD writeRights, const TTrustedAccounts& trusted) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return "has access rules that cannot be read";
  const std::unique_ptr<void, decltype(&::LocalFree)> freed(descriptor, &::LocalFree);
  if (!trusted.Trusted(owner)) return "belongs to another user";
  if (dacl == nullptr) return "may be changed by any user";
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) return "has access rules that cannot be read";
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    switch (header->AceType) {
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        // Both lay out mask and account alike.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        PSID account = const_cast<DWORD*>(&allowed->SidStart);
        if ((allowed->Mask & writeRights) != 0 && !trusted.Trusted(account)) return "may be changed by other users";
        break;
      }
      case ACCESS_ALLOWED_COMPOUND_ACE_TYPE:
      case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
        return "has access rules that cannot be read";
      default:
        break;  // denials and audits take nothing away from the check
    }
  }
  return {};
}

// A drive path ("C:\...") or a network path ("\\server\share\..."): anything
// else would be resolved against the working folder.
bool IsAbsolutePath(const std::string& path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
      path[1] == ':' && separator(path[2]))
    return true;
  return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

enum class TItem { Missing, File, Folder, Link };

// Opens the item itself, not what a link at that place points to.
HANDLE OpenItem(const std::string& path) {
  return ::CreateFileW(WideFromUtf8(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

TItem ItemKind(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return TItem::Missing;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return TItem::Link;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TItem::Folder : TItem::File;
}

}  // namespace

TPluginFileCheck CheckPluginFile(const std::string& absolutePath) {
  TPluginFileCheck check;
  check.file = absolutePath;
  if (!IsAbsolutePath(absolutePath)) return check;
  const std::string::size_type cut = absolutePath.find_last_of("\\/");
  if (cut == std::string::npos || cut + 1 == absolutePath.size()) return check;

  const THandle file(OpenItem(absolutePath));
  if (!file.Valid()) return check;
  const TItem fileKind = ItemKind(file.Get());
  // "C:\" keeps its separator: "C:" alone is the drive's working folder.
  const THandle folder(OpenItem(absolutePath.substr(0, cut <= 2 ? cut + 1 : cut)));
  const TItem folderKind = folder.Valid() ? ItemKind(folder.Get()) : TItem::Missing;
  if (fileKind == TItem::Missing || fileKind == TItem::Folder || folderKind == TItem::Missing ||
      folderKind == TItem::File)
    return check;

  const TTrustedAccounts trusted;
  std::string reason;
  if (fileKind == TItem::Link) {
    reason = "it is a link";
  } else if (folderKind == TItem::Link) {
    reason = "its folder is a link";
  } else if (const std::string fileReason = SecurityReason(file.Get(), kFileWriteRights, trusted);
             !fileReason.empty()) {
    reason = "it " + fileReason;
  } else if (const std::string folderReason = SecurityReason(folder.Get(), kFolderWriteRights, trusted);
             !folderReason.empty()) {
    reason = "its folder " + folderReason;
  }
  check.state = reason.empty() ? TPluginFileState::Trusted : TPluginFileState::Refused;
  check.why = reason;
  return check;
}

}  // namespace banvero
