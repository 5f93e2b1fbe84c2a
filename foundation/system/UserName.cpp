#include "foundation/system/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

CString ZuGetUserName()
{
    CString name;
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        name = found->pw_name;
    if (name.IsEmpty()) {
        char login[257] = {};
        if (getlogin_r(login, sizeof login) == 0) name = login;
    }
    if (name.GetLength() > 256) name = name.Left(256);
    if (name.IsEmpty()) name = "SomeUser";
    return name;
}
