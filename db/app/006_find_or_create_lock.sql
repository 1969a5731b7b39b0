-- Application database: the lock rows of the reference rows that every
-- terminal finds or creates on its own (db_dict definitions of parameters
-- the ERP added, machines only the ERP knew, attendance records).
-- Run by the mariadb client against the target database (named on the
-- command line); no statement here names a database.
--
-- Terminals that start together (a shift change, power back after an
-- outage) meet the same missing rows at the same moment. None of those
-- tables has a unique key (terminals of an older build insert without
-- looking and would then fail on a duplicate), so each find-or-create runs
-- as one transaction that first locks the row of its table:
--   select table_name from find_or_create_lock where table_name=:t for update
-- then looks for the row and inserts it only when it is missing. A second
-- terminal waits for the first and then finds its row. A find-or-create that
-- runs on its own makes a missing lock row first with a committed "insert
-- ignore"; one that runs inside a larger unit (attendance records saved with
-- a print) only locks, so the rows are made here.
SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS find_or_create_lock (
  table_name VARCHAR(64) NOT NULL,
  locked_at  TIMESTAMP   NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (table_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

INSERT IGNORE INTO find_or_create_lock(table_name)
VALUES ('db_dict'), ('machines'), ('attendance_master');
