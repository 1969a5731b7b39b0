#pragma once
// Settles a tech-card change whose service answer was lost (TErpOutcome::
// Unanswered): the card's row in the ERP database says whether it arrived.
// The change counts as applied when every sent parameter holds the sent
// value and the card's p_name is this request's modifier; a later change by
// someone else to the same values carries their name instead. GUI thread.
#include <QList>
#include <QString>

#include "cards/erpparamservice.h"

enum class TCardCheckState {
  Applied,     // the row holds the change
  NotApplied,  // the row does not (or the card is gone)
  Unreadable,  // the row could not be read: nobody knows
};

struct TCardCheck {
  TCardCheckState state = TCardCheckState::Unreadable;
  qint64 updatedAt = 0;  // the row's updated_at (ERP time) when applied
  QString error;         // why unreadable
};

TCardCheck CheckChangeInErp(qint32 techId, const QString &modifier,
                            const QList<TParamChange> &params);
