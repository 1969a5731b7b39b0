-- The substitute ERP web service's record of the changes it applied: one row
-- per accepted parameter update, written in the same transaction as the
-- change to ct_technology, so a row exists exactly when the card changed.
-- A soak run's checker matches these rows against the terminal's operation
-- log. The program never reads this table.
--   p_name     the modifier as sent ("LT.<login>(<user name>)")
--   params     a JSON object of the members set, as sent ({"p16":"红"})
--   update_at  the ERP time the service answered (also the card's updated_at)
--   applied_at when the change was committed, in milliseconds
SET NAMES utf8mb4;

CREATE TABLE ct_param_change (
  id         BIGINT       NOT NULL AUTO_INCREMENT,
  tech_id    INT          NOT NULL,
  p_name     VARCHAR(200) NOT NULL,
  params     TEXT         NOT NULL,
  update_at  INT          NOT NULL,
  applied_at DATETIME(3)  NOT NULL DEFAULT NOW(3),
  PRIMARY KEY (id),
  KEY ix_ct_param_change_p_name (p_name, id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
