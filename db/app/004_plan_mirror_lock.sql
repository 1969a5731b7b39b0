-- Application database: the per-date lock of the covering-plan mirror.
-- Run by the mariadb client against the target database (named on the
-- command line); no statement here names a database.
--
-- Two terminals that reload the same plan date at the same moment would both
-- read the same current version and both write version current + 1. A
-- mirroring pass therefore first makes sure the row of its date exists, in a
-- statement committed on its own:
--   insert ignore into bf_plan_mirror_lock(plan_date) values(:plan_date)
-- and then, inside its transaction, locks it:
--   select plan_date from bf_plan_mirror_lock where plan_date=:plan_date for update
-- (inserting the missing key inside the transaction lets several passes of a
-- fresh date deadlock). The row stays exclusively locked until the pass
-- commits or rolls back, so a second pass of the same date waits for the
-- first and then reads the version the first one committed. Passes of
-- different dates do not wait for each other. A lost connection ends the
-- transaction and frees the row.
SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS bf_plan_mirror_lock (
  plan_date DATE      NOT NULL,
  locked_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (plan_date)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- fnUpdateBFPlan reads the date's MAX(plan_num) with a locking read in every
-- call (its guard against a newer version committed meanwhile). With this
-- index that read is one index entry instead of every row of the date, which
-- keeps a reload of a few hundred machine plans linear in their number.
ALTER TABLE bf_plan_from_erp ADD KEY IF NOT EXISTS ix_bf_plan_num (plan_date, plan_num);
