-- Application database: the per-flag lock of the nylon tube flag saves.
-- Run by the mariadb client against the target database (named on the
-- command line); no statement here names a database.
--
-- Every terminal checks a new flag against its own card list, read from the
-- ERP at start or at the last refresh. Two terminals could each find the
-- same flag free on a tube spec and give it to yarns of different nylon.
-- A save of a flag therefore first makes sure the row of its flag exists,
-- in a statement committed on its own:
--   insert ignore into nylon_flag_lock(flag) values(:flag)
-- and then, inside its transaction, locks it:
--   select flag from nylon_flag_lock where flag=:flag for update
-- reads the ERP's cards that carry the flag, and sends the change to the
-- ERP's web service only when no running card of another nylon has the
-- same label; the row stays locked until the change is stored. A second
-- save of the same flag waits and then reads the first one's change. Saves
-- of other flags do not wait (a label is a flag on a tube spec, so only
-- equal flags can collide). Keys are the flag cut to the column's length:
-- two flags sharing a key only wait for each other.
SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS nylon_flag_lock (
  flag      VARCHAR(100) NOT NULL,
  locked_at TIMESTAMP    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (flag)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
