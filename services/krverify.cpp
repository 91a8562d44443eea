/*
 * Hashes a list of Lua modules into one SHA-1 digest, compares it with the expected one and
 * records the outcome in the process-wide VERIFY. krSecret hashes a text together with those eight
 * integers, so its token depends on the checks run before it.
 */
#include "services/krverify.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/krluacache.h"
#include "base/krresource.h"
#include "base/krutil.h"
#include "binding/krfunctions.h"
#include "binding/krobject.h"
#include "services/krverifydata.h"

// File-local, so that no other Verification class in the program can stand in for it.
namespace {
struct Verification {
  Verification() { memcpy(secret, kr_build_secret, sizeof secret); }
  int32_t secret[8];
};
}  // namespace

// Per process: the build's secret.
static Verification VERIFY;

KRSHA1Digest* krSHA1LuaModules(KRSHA1Digest* result, const char* const* names, int count) {
  KRSHA1 sha;
  for (int i = 0; i < count; ++i) {
    char* path = krResourcePath(names[i], ".lua");
    int length = 0;
    char* text = krReadTextResource(path, &length);
    if (text) {
      krLuaCacheAdd(path, text);
      sha.update(text, static_cast<size_t>(length));
    } else {
      // An unreadable module is logged and adds nothing to the hash; the loop goes on with the
      // next name.
      krLog("Unable to read %s", path);
    }
    free(text);
    delete[] path;
  }
  sha.finish(result);
  return result;
}

void krVerifyModules(const char* const* names, const KRSHA1Digest& expected) {
  int count = 0;
  while (names[count]) ++count;
  KRSHA1Digest digest;
  krSHA1LuaModules(&digest, names, count);
  if (memcmp(digest.bytes, expected.bytes, sizeof digest.bytes) == 0) {
    ++VERIFY.secret[0];
  } else {
    memset(VERIFY.secret, 0, sizeof VERIFY.secret);
  }
}

void krDoVerify() { krVerifyModules(kr_verified_modules, kr_verified_digest); }

char* krSecret(std::string_view text) {
  const int32_t* s = VERIFY.secret;
  // Eight integers of at most 11 characters, seven commas and two braces make 97 characters, so
  // the suffix is not cut and length stays within the array.
  char suffix[200];
  int length = snprintf(suffix, sizeof suffix, "{%d,%d,%d,%d,%d,%d,%d,%d}", s[0], s[1], s[2], s[3], s[4], s[5], s[6],
                        s[7]);
  std::string message(text);
  message.append(suffix, static_cast<size_t>(length));
  KRSHA1Digest digest;
  krSHA1(&digest, message.data(), message.size());
  return digest.tostr();
}

KR_FUNCTION(Secret) {
  krLuaCheckNArgs(L, 1);
  // Numbers pass as well, since Lua counts them as convertible to strings.
  if (!lua_isstring(L, 1)) return luaL_error(L, "Expecting a string");
  size_t length = 0;
  const char* text = lua_tolstring(L, 1, &length);
  char* token = krSecret({text, length});
  lua_pushstring(L, token);
  // lua_pushstring has made its own copy by now.
  delete[] token;
  return 1;
}
