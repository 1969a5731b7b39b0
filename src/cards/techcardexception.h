#pragma once
// ETechCardException: failures of the tech-card and covering-plan classes
// (unknown parameter type, a yarn the card does not define, ...). A plain
// exception with a message; the top-level error display shows it.
#include "data/sqlerror.h"

class ETechCardException : public EKorvaneError {
 public:
  using EKorvaneError::EKorvaneError;
};
