-- Substitute ERP database ("newcrm"): the five tables the terminal reads,
-- with the columns it relies on and a few more of the kind an ERP keeps.
-- Run by the mariadb client against the target database (named on the
-- command line); no statement here names a database.
--
-- Integer times (updated_at, created_at, plan_action_time) are the ERP's
-- "Unix seconds": the terminal shows u as the local date-time
-- u + 28800 - 60 * bias seconds after 1970-01-01 00:00 (bias = UTC - local,
-- in minutes).
-- Twist codes (up_nian, down_nian): 0 无, 1 S, 2 Z, 3 empty.
SET NAMES utf8mb4;

-- Covering machines. The terminal's machine number is 'BF' + number; the
-- first digit of number is the workshop. type: two letters of the maker
-- ('WF' = 伟峰), then the spindle count (e.g. 'WF240'). up_nian/down_nian:
-- the twists the machine's layers run now.
CREATE TABLE ct_machine (
  id         INT          NOT NULL AUTO_INCREMENT,
  number     VARCHAR(20)  NOT NULL,
  type       VARCHAR(20)  NOT NULL DEFAULT '',
  up_nian    TINYINT      NOT NULL DEFAULT 0,
  down_nian  TINYINT      NOT NULL DEFAULT 0,
  status     TINYINT      NOT NULL DEFAULT 1,
  remark     VARCHAR(200) NULL,
  created_at INT          NOT NULL DEFAULT 0,
  updated_at INT          NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  UNIQUE KEY ux_ct_machine_number (number)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Tech cards (工艺单). Every column except `parameters` is read; each one
-- other than parameters_json becomes a card parameter under its own name.
-- parameters_json holds the card's named parameters as one JSON object
-- (members in the ERP's order); `parameters` is the ERP's older serialised
-- form of the same card, large and never read by the terminal.
-- batch_num orders the paged card load and is unique.
CREATE TABLE ct_technology (
  id              INT          NOT NULL AUTO_INCREMENT,
  number          VARCHAR(50)  NOT NULL DEFAULT '',
  spec            VARCHAR(100) NOT NULL DEFAULT '',
  batch_num       VARCHAR(50)  NOT NULL,
  customer        VARCHAR(100) NOT NULL DEFAULT '',
  author          VARCHAR(50)  NOT NULL DEFAULT '',
  checker         VARCHAR(50)  NOT NULL DEFAULT '',
  status          TINYINT      NOT NULL DEFAULT 1,
  remark          VARCHAR(500) NOT NULL DEFAULT '',
  created_at      INT          NOT NULL DEFAULT 0,
  updated_at      INT          NOT NULL DEFAULT 0,
  parameters      MEDIUMTEXT   NULL,
  parameters_json MEDIUMTEXT   NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_ct_technology_batch (batch_num),
  KEY ix_ct_technology_number (number)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One covering plan per day; date_time is the plan date.
CREATE TABLE ct_plan (
  id         INT          NOT NULL AUTO_INCREMENT,
  name       VARCHAR(100) NOT NULL DEFAULT '',
  date_time  DATE         NOT NULL,
  status     TINYINT      NOT NULL DEFAULT 1,
  author     VARCHAR(50)  NOT NULL DEFAULT '',
  created_at INT          NOT NULL DEFAULT 0,
  updated_at INT          NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  UNIQUE KEY ux_ct_plan_date (date_time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One planned machine action. cur_technology_id / plan_action_technology_id:
-- the card the machine runs now / is to run (0 = none). plan_action_status:
-- the action code (0 未定义 … 15 落纱续开). is_need_stock = 2: nylon tubes
-- must be prepared. plan_action_time: when the action starts (0 = not set).
CREATE TABLE ct_plan_detail (
  id                        INT          NOT NULL AUTO_INCREMENT,
  plan_id                   INT          NOT NULL,
  machine_id                INT          NULL,
  cur_technology_id         INT          NOT NULL DEFAULT 0,
  plan_action_technology_id INT          NOT NULL DEFAULT 0,
  up_nian                   TINYINT      NOT NULL DEFAULT 0,
  down_nian                 TINYINT      NOT NULL DEFAULT 0,
  plan_action_status        INT          NOT NULL DEFAULT 0,
  is_need_stock             TINYINT      NOT NULL DEFAULT 1,
  plan_action_time          INT          NOT NULL DEFAULT 0,
  remark                    VARCHAR(200) NOT NULL DEFAULT '',
  created_at                INT          NOT NULL DEFAULT 0,
  updated_at                INT          NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY ix_ct_plan_detail_plan (plan_id, plan_action_time),
  KEY ix_ct_plan_detail_machine (machine_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ERP configuration values; a code list is a value of lines "code|name".
CREATE TABLE ct_config (
  id     INT          NOT NULL AUTO_INCREMENT,
  name   VARCHAR(100) NOT NULL,
  value  TEXT         NULL,
  remark VARCHAR(200) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  UNIQUE KEY ux_ct_config_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
