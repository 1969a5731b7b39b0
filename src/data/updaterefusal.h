#pragma once
// EUpdateRefused: a downloaded program failed one of the checks that stand
// between the application database and the program file (signature,
// identity, version, chunks, size, checksum, archive). Message() is the
// reason as shown to the user in "升级失败：%s，继续使用当前版本".
#include "data/sqlerror.h"

class EUpdateRefused : public EKorvaneError {
 public:
  using EKorvaneError::EKorvaneError;
};

// An upload that terminals would refuse, or that would replace a newer
// stored program; nothing was stored. Message() names the reason.
class EUploadRefused : public EKorvaneError {
 public:
  using EKorvaneError::EKorvaneError;
};
