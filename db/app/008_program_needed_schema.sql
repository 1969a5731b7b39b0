SET NAMES utf8mb4;
-- The database version (the number of the last of these files) a stored
-- program needs, on chunk 0 of its upload. A terminal leaves a stored
-- program alone while the database is older than that, and an upload of a
-- program that needs more than the database has is refused. NULL on the
-- other chunks and on uploads of programs that do not know the column;
-- the signed manifest keeps its lines, since terminals in the field refuse
-- any other manifest. Safe to run again.
ALTER TABLE desktop_app_files
  ADD COLUMN IF NOT EXISTS needed_schema INT NULL;
