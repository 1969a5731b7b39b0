-- What a new site's application database needs besides its tables: the
-- attendance shifts (sys_params class "出勤班次") that the winding plan's
-- shift columns and the attendance panel are built from. Applied by
-- korvane-cli db-init after db/app's files, and by the demo generator
-- (db/demo/generate.py): both leave a site's own shifts alone, so the rows
-- are inserted only when the class has none. param_tag is the shift number
-- attendance records store.
SET NAMES utf8mb4;
-- The names' "\" is written "\\" (a server whose sql_mode says
-- NO_BACKSLASH_ESCAPES would store both).
SET SESSION sql_mode = REPLACE(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '');

INSERT INTO sys_params (param_class, param_ord, param_name, param_tag, note)
SELECT s.param_class, s.param_ord, s.param_name, s.param_tag, s.note
  FROM (SELECT '出勤班次' AS param_class, 1 AS param_ord, '络筒车间\\早班' AS param_name,
               0 AS param_tag, '三班制 08:00-16:00' AS note
        UNION ALL SELECT '出勤班次', 2, '络筒车间\\中班', 1, '三班制 16:00-24:00'
        UNION ALL SELECT '出勤班次', 3, '络筒车间\\晚班', 2, '三班制 00:00-08:00'
        UNION ALL SELECT '出勤班次', 4, '白班', 3, '两班制 08:00-20:00'
        UNION ALL SELECT '出勤班次', 5, '夜班', 4, '两班制 20:00-08:00') AS s
 WHERE NOT EXISTS (SELECT 1 FROM sys_params WHERE param_class = '出勤班次');
