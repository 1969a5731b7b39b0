/*
 * Picks the caller's error sink, or else an error-box sink.
 */
#include "production/bfplanerrors.h"

#include "core/messagebox.h"

TPlanErrorSink PlanErrorSinkOrBox(TPlanErrorSink sink) {
  if (sink) return sink;
  return [](const QString &text) { ShowMessage(text, MsgIcon::Error); };
}
