-- Application database: stored routines of the covering-plan mirror
-- (bf_plan_from_erp). Re-runnable: each routine is made with CREATE OR
-- REPLACE, which swaps the body in one step, so a terminal running during an
-- upgrade never finds the routine missing.
--
-- Versions. A date's mirror goes through versions 1, 2, 3 ...; a row is valid
-- in the versions machine_plan_num_start .. machine_plan_num. One mirroring
-- pass of the program runs in one transaction: it calls fnUpdateBFPlan once
-- per machine plan with new_plan_num = current version + 1, and, when some
-- call reported a change (or a machine vanished from the ERP plan), sets
-- plan_num of the date to the new version and carries the unchanged machines'
-- rows into it. Rows written by fnUpdateBFPlan keep plan_num at the current
-- version until that final update, so within a pass MAX(plan_num) still names
-- the version the pass started from.
--
-- Requirement of a machine: (cy_no, dir_upper, dir_lower, plan_start),
-- compared exactly (byte for byte, NULL counted as the empty text). A change
-- of any of them is a change: plan_start decides the four-hour window and
-- therefore the shift that prepares the tubes. plan_last_mod and lt_duration
-- are stored but never compared.
--
-- Printed version. Printing stamps every row valid in the printed version
-- with the next print count (has_printed), so the rows that carry the date's
-- highest has_printed are exactly the rows of the version printed last.
SET NAMES utf8mb4;
-- Routines keep the sql_mode they are created under: strict, so a value too
-- long for its column is refused inside them too, whatever the server's mode.
SET SESSION sql_mode = IF(FIND_IN_SET('STRICT_TRANS_TABLES', @@sql_mode) > 0, @@sql_mode,
                          CONCAT_WS(',', NULLIF(@@sql_mode, ''), 'STRICT_TRANS_TABLES'));

DELIMITER //

-- Compares one machine plan of the ERP with the machine's row valid in the
-- current version and writes the machine's row of the new version when the
-- requirement changed. Returns 0 when unchanged (the caller then carries the
-- current row forward), 1 when changed.
--   need_nylon <> 0: unchanged when exactly one current row exists and it
--     records the same requirement; otherwise a row for new_plan_num is
--     inserted (start = end = new_plan_num, has_printed = 0) and 1 returned.
--   need_nylon = 0: unchanged when the machine has no current row; otherwise
--     1 (nothing is written, so its old row ends at the current version).
-- A second call for the same machine in one pass (the ERP plan lists the
-- machine twice) finds the row this pass already wrote: it keeps that row
-- (the earliest action, since the plan is read in order of action time) and
-- returns 1, so that the caller never carries an older row next to it.
-- Guard: the date's current version is read with a locking read; when another
-- terminal has committed a newer version since this pass began, the pass is
-- refused with an error instead of writing a second version of that number.
CREATE OR REPLACE FUNCTION fnUpdateBFPlan(
  p_plan_date     DATE,
  p_new_plan_num  INT,
  p_machine_num   VARCHAR(20) CHARACTER SET utf8mb4,
  p_need_nylon    INT,
  p_cy_no         VARCHAR(50) CHARACTER SET utf8mb4,
  p_dir_upper     VARCHAR(8)  CHARACTER SET utf8mb4,
  p_dir_lower     VARCHAR(8)  CHARACTER SET utf8mb4,
  p_plan_start    DATETIME,
  p_plan_last_mod DATETIME,
  p_lt_duration   INT)
RETURNS INT
NOT DETERMINISTIC
MODIFIES SQL DATA
SQL SECURITY INVOKER
COMMENT 'Mirrors one machine plan into bf_plan_from_erp; 0 = unchanged, 1 = changed'
BEGIN
  DECLARE v_cur INT DEFAULT p_new_plan_num - 1;
  DECLARE v_latest INT;
  DECLARE v_cy_no VARCHAR(50) CHARACTER SET utf8mb4 DEFAULT IFNULL(p_cy_no, '');
  DECLARE v_dir_upper VARCHAR(8) CHARACTER SET utf8mb4 DEFAULT IFNULL(p_dir_upper, '');
  DECLARE v_dir_lower VARCHAR(8) CHARACTER SET utf8mb4 DEFAULT IFNULL(p_dir_lower, '');
  DECLARE v_current_rows INT DEFAULT 0;
  DECLARE v_same_rows INT DEFAULT 0;

  IF p_plan_date IS NULL OR p_new_plan_num IS NULL OR p_new_plan_num < 1
     OR p_machine_num IS NULL OR p_machine_num = '' THEN
    SIGNAL SQLSTATE '45000'
      SET MESSAGE_TEXT = 'fnUpdateBFPlan: plan_date, new_plan_num (>= 1) and machine_num are required';
  END IF;

  SELECT IFNULL(MAX(plan_num), 0) INTO v_latest
    FROM bf_plan_from_erp
   WHERE plan_date = p_plan_date
     FOR UPDATE;
  IF v_latest <> v_cur THEN
    SIGNAL SQLSTATE '45000'
      SET MESSAGE_TEXT = '包覆计划已被其他终端同时更新，请重新加载';
  END IF;

  IF EXISTS (SELECT 1 FROM bf_plan_from_erp
              WHERE plan_date = p_plan_date
                AND machine_num = p_machine_num
                AND machine_plan_num_start = p_new_plan_num) THEN
    RETURN 1;
  END IF;

  SELECT COUNT(*),
         IFNULL(SUM(BINARY cy_no = BINARY v_cy_no
                    AND BINARY dir_upper = BINARY v_dir_upper
                    AND BINARY dir_lower = BINARY v_dir_lower
                    AND plan_start <=> p_plan_start), 0)
    INTO v_current_rows, v_same_rows
    FROM bf_plan_from_erp
   WHERE plan_date = p_plan_date
     AND machine_num = p_machine_num
     AND machine_plan_num = v_cur
     AND machine_plan_num_start <= v_cur;

  IF IFNULL(p_need_nylon, 0) = 0 THEN
    RETURN IF(v_current_rows = 0, 0, 1);
  END IF;

  IF v_current_rows = 1 AND v_same_rows = 1 THEN
    RETURN 0;
  END IF;

  INSERT INTO bf_plan_from_erp
    (plan_date, machine_num, machine_plan_num_start, machine_plan_num, plan_num,
     has_printed, cy_no, dir_upper, dir_lower, plan_start, plan_last_mod, lt_duration)
  VALUES
    (p_plan_date, p_machine_num, p_new_plan_num, p_new_plan_num, v_cur,
     0, v_cy_no, v_dir_upper, v_dir_lower, p_plan_start, p_plan_last_mod,
     IFNULL(p_lt_duration, 4));
  RETURN 1;
END//

-- 1 when the rows valid in the date's current version differ from the rows
-- of the version printed last, 0 when they are the same or the date was never
-- printed. Rows are compared by machine and requirement, so a machine whose
-- row was ended and later written again with the same requirement counts as
-- unchanged; this agrees with spGetBFPlanChangeList, which reports a change
-- exactly when this function returns 1.
CREATE OR REPLACE FUNCTION fnPlanChangedAfterLastPrint(p_plan_date DATE)
RETURNS INT
NOT DETERMINISTIC
READS SQL DATA
SQL SECURITY INVOKER
COMMENT '1 when the current version differs from the version printed last'
BEGIN
  DECLARE v_cur INT;
  DECLARE v_printed INT;

  SELECT IFNULL(MAX(plan_num), 0), IFNULL(MAX(has_printed), 0)
    INTO v_cur, v_printed
    FROM bf_plan_from_erp
   WHERE plan_date = p_plan_date;
  IF v_printed = 0 THEN
    RETURN 0;
  END IF;

  IF EXISTS (SELECT 1 FROM bf_plan_from_erp c
              WHERE c.plan_date = p_plan_date
                AND c.machine_plan_num_start <= v_cur AND c.machine_plan_num >= v_cur
                AND NOT EXISTS (SELECT 1 FROM bf_plan_from_erp p
                                 WHERE p.plan_date = p_plan_date
                                   AND p.has_printed = v_printed
                                   AND p.machine_num = c.machine_num
                                   AND BINARY p.cy_no = BINARY c.cy_no
                                   AND BINARY p.dir_upper = BINARY c.dir_upper
                                   AND BINARY p.dir_lower = BINARY c.dir_lower
                                   AND p.plan_start <=> c.plan_start))
  THEN
    RETURN 1;
  END IF;

  IF EXISTS (SELECT 1 FROM bf_plan_from_erp p
              WHERE p.plan_date = p_plan_date
                AND p.has_printed = v_printed
                AND NOT EXISTS (SELECT 1 FROM bf_plan_from_erp c
                                 WHERE c.plan_date = p_plan_date
                                   AND c.machine_plan_num_start <= v_cur
                                   AND c.machine_plan_num >= v_cur
                                   AND c.machine_num = p.machine_num
                                   AND BINARY c.cy_no = BINARY p.cy_no
                                   AND BINARY c.dir_upper = BINARY p.dir_upper
                                   AND BINARY c.dir_lower = BINARY p.dir_lower
                                   AND c.plan_start <=> p.plan_start))
  THEN
    RETURN 1;
  END IF;

  RETURN 0;
END//

-- One result set (cy_no, machine_num, change_flag, dir_upper, dir_lower):
-- every row valid in the current version, flagged '=' when the version
-- printed last has a row of the same machine with the same requirement and
-- '+' otherwise, followed by every row of the printed version that the
-- current version lacks, flagged '-'. A date never printed gives only '+'.
-- Ordered by machine number, then flag.
CREATE OR REPLACE PROCEDURE spGetBFPlanChangeList(IN p_plan_date DATE)
NOT DETERMINISTIC
READS SQL DATA
SQL SECURITY INVOKER
COMMENT 'Rows of the current and the last printed version with = + - flags'
BEGIN
  DECLARE v_cur INT;
  DECLARE v_printed INT;

  SELECT IFNULL(MAX(plan_num), 0), IFNULL(MAX(has_printed), 0)
    INTO v_cur, v_printed
    FROM bf_plan_from_erp
   WHERE plan_date = p_plan_date;

  SELECT x.cy_no, x.machine_num, x.change_flag, x.dir_upper, x.dir_lower
    FROM (
      SELECT c.cy_no, c.machine_num,
             IF(EXISTS (SELECT 1 FROM bf_plan_from_erp p
                         WHERE v_printed > 0
                           AND p.plan_date = p_plan_date
                           AND p.has_printed = v_printed
                           AND p.machine_num = c.machine_num
                           AND BINARY p.cy_no = BINARY c.cy_no
                           AND BINARY p.dir_upper = BINARY c.dir_upper
                           AND BINARY p.dir_lower = BINARY c.dir_lower
                           AND p.plan_start <=> c.plan_start),
                '=', '+') AS change_flag,
             c.dir_upper, c.dir_lower
        FROM bf_plan_from_erp c
       WHERE c.plan_date = p_plan_date
         AND c.machine_plan_num_start <= v_cur AND c.machine_plan_num >= v_cur
      UNION ALL
      SELECT p.cy_no, p.machine_num, '-' AS change_flag, p.dir_upper, p.dir_lower
        FROM bf_plan_from_erp p
       WHERE v_printed > 0
         AND p.plan_date = p_plan_date
         AND p.has_printed = v_printed
         AND NOT EXISTS (SELECT 1 FROM bf_plan_from_erp c
                          WHERE c.plan_date = p_plan_date
                            AND c.machine_plan_num_start <= v_cur
                            AND c.machine_plan_num >= v_cur
                            AND c.machine_num = p.machine_num
                            AND BINARY c.cy_no = BINARY p.cy_no
                            AND BINARY c.dir_upper = BINARY p.dir_upper
                            AND BINARY c.dir_lower = BINARY p.dir_lower
                            AND c.plan_start <=> p.plan_start)
    ) AS x
   ORDER BY x.machine_num, x.change_flag;
END//

DELIMITER ;
