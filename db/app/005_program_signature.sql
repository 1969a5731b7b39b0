SET NAMES utf8mb4;
-- Signed program uploads: chunk 0 of a stored program carries the manifest
-- (UTF-8 "key=value" lines, stored verbatim) and its Ed25519 signature.
-- Both stay NULL on the other chunks and on uploads of older programs,
-- which ignore the columns.
ALTER TABLE desktop_app_files
  ADD COLUMN manifest  TEXT          NULL,
  ADD COLUMN signature VARBINARY(64) NULL;
