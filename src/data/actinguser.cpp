/*
 * Keeps one process-wide provider in a function-local static and answers ActingUser() through it,
 * with empty fields when none is installed.
 */
#include "data/actinguser.h"

namespace {
TActingUserProvider &provider() {
  static TActingUserProvider installed;
  return installed;
}
}  // namespace

TActingUserProvider InstallActingUserProvider(TActingUserProvider provider) {
  TActingUserProvider previous = std::move(::provider());
  ::provider() = std::move(provider);
  return previous;
}

TActingUser ActingUser() { return provider() ? provider()() : TActingUser{}; }
