SET NAMES utf8mb4;
-- Signed program uploads: chunk 0 of a stored program carries the manifest
-- (UTF-8 "key=value" lines, stored verbatim) and its Ed25519 signature.
-- Both stay NULL on the other chunks and on uploads of older programs,
-- which ignore the columns. Safe to run again: a column already there is
-- left as it is.
ALTER TABLE desktop_app_files
  ADD COLUMN IF NOT EXISTS manifest  TEXT          NULL,
  ADD COLUMN IF NOT EXISTS signature VARBINARY(64) NULL;
