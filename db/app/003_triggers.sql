-- Application database: triggers that complete rows the program inserts
-- without naming every column. Re-runnable: CREATE OR REPLACE swaps a
-- trigger in one step, so no insert of a running terminal meets the table
-- without it.
SET NAMES utf8mb4;
-- Triggers keep the sql_mode they are created under: strict, so a value too
-- long for its column is refused inside them too, whatever the server's mode.
SET SESSION sql_mode = IF(FIND_IN_SET('STRICT_TRANS_TABLES', @@sql_mode) > 0, @@sql_mode,
                          CONCAT_WS(',', NULLIF(@@sql_mode, ''), 'STRICT_TRANS_TABLES'));

DELIMITER //

-- A covering machine added from the ERP names only its JSON attributes
-- ({"spindle_count":"240"}); the machine list reads machine_spindles, so it
-- is taken from there (0 when absent or not a whole number). A row without
-- disp_ord goes after the machines of its class.
CREATE OR REPLACE TRIGGER trg_machines_before_insert
BEFORE INSERT ON machines
FOR EACH ROW
BEGIN
  DECLARE v_spindles VARCHAR(64) CHARACTER SET utf8mb4;
  IF NEW.machine_spindles IS NULL THEN
    SET v_spindles = JSON_VALUE(NEW.machine_attr, '$.spindle_count');
    SET NEW.machine_spindles =
      IF(v_spindles REGEXP '^[0-9]{1,9}$', CAST(v_spindles AS UNSIGNED), 0);
  END IF;
  IF NEW.disp_ord IS NULL THEN
    SET NEW.disp_ord = (SELECT IFNULL(MAX(m.disp_ord), 0) + 1
                          FROM machines m
                         WHERE m.machine_class = NEW.machine_class);
  END IF;
END//

-- A definition added for an unknown field names no order; it goes after the
-- definitions of its table, so known parameters keep their places.
CREATE OR REPLACE TRIGGER trg_db_dict_before_insert
BEFORE INSERT ON db_dict
FOR EACH ROW
BEGIN
  IF NEW.ord IS NULL THEN
    SET NEW.ord = (SELECT IFNULL(MAX(d.ord), 0) + 1
                     FROM db_dict d
                    WHERE d.table_name = NEW.table_name);
  END IF;
END//

DELIMITER ;
