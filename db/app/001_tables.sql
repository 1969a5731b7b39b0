-- Application database: tables and indexes.
-- Run by the mariadb client against the target database (named on the
-- command line); no statement here names a database. Safe to run again after
-- it stopped half-way: a table already made is left as it is.
SET NAMES utf8mb4;

-- Terminal users. login_id compares case-insensitively (the collation), so
-- "ADMIN" finds the row "admin". login_passwd holds the libsodium
-- crypto_pwhash_str text (Argon2id, 97 characters at our limits), or ''
-- for an account without password.
CREATE TABLE IF NOT EXISTS desktop_app_users (
  login_id          VARCHAR(50)   NOT NULL,
  login_passwd      VARCHAR(100)  NULL DEFAULT '',
  user_name         VARCHAR(50)   NOT NULL,
  card_id           VARCHAR(50)   NULL,
  login_forbidden   TINYINT UNSIGNED NULL,
  privileges        VARCHAR(4000) NULL,
  last_login_time   DATETIME      NULL,
  last_login_client VARCHAR(100)  NULL,
  PRIMARY KEY (login_id),
  KEY ix_users_card (card_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Operation log: one row per change made to an ERP tech card. The program
-- inserts the first eleven columns by name; op_id only keeps rows apart.
CREATE TABLE IF NOT EXISTS op_log (
  op_time      DATETIME      NOT NULL,
  operator     VARCHAR(200)  NULL DEFAULT '',
  client       VARCHAR(100)  NULL DEFAULT '',
  op_group_id  BIGINT        NOT NULL,
  op_type      VARCHAR(50)   NULL DEFAULT '',
  obj_class    VARCHAR(50)   NULL DEFAULT '',
  obj_name     VARCHAR(200)  NULL DEFAULT '',
  obj_property VARCHAR(100)  NULL DEFAULT '',
  old_value    TEXT          NULL,
  new_value    TEXT          NULL,
  op_desc      VARCHAR(500)  NULL DEFAULT '',
  op_id        BIGINT        NOT NULL AUTO_INCREMENT,
  PRIMARY KEY (op_id),
  KEY ix_op_log_group (op_group_id),
  KEY ix_op_log_time (op_time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The program's distribution: chunks of at most 65535 bytes of one zip
-- archive per (app_name, target_OS), concatenated in part_no order.
CREATE TABLE IF NOT EXISTS desktop_app_files (
  app_name   VARCHAR(100) NOT NULL,
  target_OS  VARCHAR(20)  NOT NULL,
  app_ver    VARCHAR(50)  NOT NULL,
  part_no    INT          NOT NULL,
  file_data  MEDIUMBLOB   NOT NULL,
  PRIMARY KEY (app_name, target_OS, part_no)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Machines of the factory. machine_num is not unique: a machine of another
-- class may carry the number of a covering machine, and the covering machine
-- is then added as a row of its own. machine_spindles and disp_ord are
-- derived by trigger when an insert leaves them out (003_triggers.sql).
CREATE TABLE IF NOT EXISTS machines (
  machine_id       INT           NOT NULL AUTO_INCREMENT,
  machine_num      VARCHAR(20)   NOT NULL,
  machine_class    VARCHAR(50)   NOT NULL,
  machine_position VARCHAR(100)  NULL DEFAULT '',
  machine_model    VARCHAR(50)   NULL DEFAULT '',
  machine_spindles INT           NULL,
  machine_attr     JSON          NULL,
  note             VARCHAR(500)  NULL,
  disp_ord         INT           NULL,
  PRIMARY KEY (machine_id),
  KEY ix_machines_class_ord (machine_class, disp_ord, machine_num),
  KEY ix_machines_num (machine_num)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Captions and types of the tech-card parameters. field_name is an ERP
-- column name or "parameters_json." + a JSON key. Not unique: a terminal
-- that meets an unknown field inserts a definition without looking at what
-- other terminals inserted meanwhile; the first definition read wins.
-- ord is derived by trigger when an insert leaves it out, so new definitions
-- sort after the known ones.
CREATE TABLE IF NOT EXISTS db_dict (
  dict_id       INT           NOT NULL AUTO_INCREMENT,
  table_name    VARCHAR(64)   NOT NULL,
  field_name    VARCHAR(128)  NOT NULL,
  field_caption VARCHAR(200)  NOT NULL DEFAULT '',
  picklist      VARCHAR(2000) NOT NULL DEFAULT '',
  data_type     VARCHAR(20)   NOT NULL DEFAULT '',
  auto_filled   TINYINT       NOT NULL DEFAULT 0,
  ord           INT           NULL,
  remark        VARCHAR(500)  NULL,
  PRIMARY KEY (dict_id),
  KEY ix_db_dict_table_ord (table_name, ord),
  KEY ix_db_dict_field (table_name, field_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Mirror of the ERP covering plans: one row per machine that needs nylon,
-- valid for the plan versions machine_plan_num_start .. machine_plan_num of
-- its date. plan_num is the date's latest version (equal in every row of the
-- date once a mirroring pass has committed). Written by fnUpdateBFPlan and
-- by the program's version bookkeeping (002_routines.sql).
CREATE TABLE IF NOT EXISTS bf_plan_from_erp (
  plan_date              DATE        NOT NULL,
  machine_num            VARCHAR(20) NOT NULL,
  machine_plan_num_start INT         NOT NULL,
  machine_plan_num       INT         NOT NULL,
  plan_num               INT         NOT NULL,
  has_printed            INT         NOT NULL DEFAULT 0,
  cy_no                  VARCHAR(50) NOT NULL DEFAULT '',
  dir_upper              VARCHAR(8)  NOT NULL DEFAULT '',
  dir_lower              VARCHAR(8)  NOT NULL DEFAULT '',
  plan_start             DATETIME    NULL,
  plan_last_mod          DATETIME    NULL,
  lt_duration            INT         NOT NULL DEFAULT 4,
  created_at             TIMESTAMP   NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (plan_date, machine_num, machine_plan_num_start),
  KEY ix_bf_plan_version (plan_date, machine_plan_num),
  KEY ix_bf_plan_printed (plan_date, has_printed)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Printed winding plans: one row per printed grid row plus the remark row
-- (nylon = '备注'). A reprint of the same (plan_date, plan_name, plan_num)
-- first deletes the earlier rows.
CREATE TABLE IF NOT EXISTS printed_lt_plan (
  printed_id         BIGINT       NOT NULL AUTO_INCREMENT,
  plan_date          DATE         NOT NULL,
  plan_name          VARCHAR(200) NULL DEFAULT '',
  plan_num           INT          NOT NULL DEFAULT 0,
  row_ord            INT          NOT NULL DEFAULT 0,
  nylon              VARCHAR(200) NULL DEFAULT '',
  tube_spec          VARCHAR(50)  NULL DEFAULT '',
  tube_flag          VARCHAR(100) NULL DEFAULT '',
  plan_total_tubes   INT          NOT NULL DEFAULT 0,
  plan_tubes_1       INT          NOT NULL DEFAULT 0,
  plan_tubes_2       INT          NOT NULL DEFAULT 0,
  plan_tubes_3       INT          NOT NULL DEFAULT 0,
  actual_tubes_1     INT          NOT NULL DEFAULT 0,
  actual_tubes_2     INT          NOT NULL DEFAULT 0,
  actual_tubes_3     INT          NOT NULL DEFAULT 0,
  actual_total_tubes INT          NOT NULL DEFAULT 0,
  note               TEXT         NULL,
  print_num          INT          NOT NULL DEFAULT 0,
  PRIMARY KEY (printed_id),
  KEY ix_printed_plan (plan_date, plan_name, plan_num),
  KEY ix_printed_date_print (plan_date, print_num)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- System parameters, grouped by class (the program uses "出勤班次").
-- param_name may be a path whose parts are separated by "\".
CREATE TABLE IF NOT EXISTS sys_params (
  param_id    INT          NOT NULL AUTO_INCREMENT,
  param_class VARCHAR(50)  NOT NULL,
  param_ord   INT          NOT NULL DEFAULT 0,
  param_name  VARCHAR(200) NOT NULL,
  param_tag   INT          NOT NULL DEFAULT 0,
  note        VARCHAR(500) NULL,
  PRIMARY KEY (param_id),
  KEY ix_sys_params_class (param_class, param_ord)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Report layouts. ftime is the time stamp of the file the content came from
-- (the caller's unit). tname is not unique on purpose: saving under a new
-- name always inserts, and a look-up takes the first row.
CREATE TABLE IF NOT EXISTS templates (
  tid   INT          NOT NULL AUTO_INCREMENT,
  tname VARCHAR(100) NOT NULL,
  fext  VARCHAR(20)  NULL DEFAULT '',
  ftime BIGINT       NOT NULL DEFAULT 0,
  tfile LONGBLOB     NULL,
  PRIMARY KEY (tid),
  KEY ix_templates_name (tname)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Attendance: one master row per (day, department, shift tag, work group);
-- actual_nop NULL means not recorded. Details are replaced as a whole on
-- every save of their master.
CREATE TABLE IF NOT EXISTS attendance_master (
  att_id     INT          NOT NULL AUTO_INCREMENT,
  att_date   DATE         NOT NULL,
  dept       VARCHAR(100) NOT NULL DEFAULT '',
  att_shift  INT          NOT NULL DEFAULT 0,
  work_group VARCHAR(50)  NOT NULL DEFAULT '',
  plan_nop   INT          NOT NULL DEFAULT 0,
  actual_nop INT          NULL,
  PRIMARY KEY (att_id),
  KEY ix_att_date (att_date, dept, att_shift),
  KEY ix_att_dept_group (dept, work_group)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS attendance_detail (
  att_id      INT          NOT NULL,
  row_ord     INT          NOT NULL,
  people_name VARCHAR(50)  NULL DEFAULT '',
  att_type    TINYINT      NOT NULL DEFAULT 0,
  note        VARCHAR(200) NULL DEFAULT '',
  PRIMARY KEY (att_id, row_ord),
  CONSTRAINT fk_att_detail_master FOREIGN KEY (att_id)
    REFERENCES attendance_master (att_id) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
