#!/usr/bin/env python3
"""Deterministic demo data for Korvane: writes SQL for the application
database and the substitute ERP database to stdout.

    generate.py [--cards N] [--date YYYY-MM-DD] [--seed S]
                [--app-db NAME] [--erp-db NAME] [--logins FILE]

Every table name is qualified with --app-db / --erp-db, so the output is
loaded by one client run without a default database:

    python3 db/demo/generate.py --logins /tmp/logins.txt \
        | mariadb --no-defaults -uroot --socket=... --default-character-set=utf8mb4

The same seed, date and card count give the same SQL, except the users'
passwords and badge card numbers: both log a user in, so they are drawn from
os.urandom at every run, stored hashed (passwords) and written only to the
--logins file. Standard library only; the password hash calls libsodium
(crypto_pwhash_str_alg, Argon2id) through ctypes.

ERP integer times: the terminal shows an ERP integer u as the local
date-time u + 28800 - 60*bias seconds after 1970-01-01 00:00 (bias = UTC -
local, in minutes). To make it show local time T we store
u = seconds(T) - 28800 + 60*bias, with the local offset in force at T.
"""

import argparse
import ctypes
import ctypes.util
import datetime as dt
import json
import os
import random
import re
import sys
from pathlib import Path

# ---------------------------------------------------------------------------
# Fixed vocabularies of the shop floor

DEPARTMENTS = [  # (position, first ERP number, count); first digit = workshop
    ("总部.包覆一部", 4101, 60),
    ("总部.包覆二部", 4201, 60),
    ("总部.包覆四部", 4401, 50),
    ("总部.包覆三部", 5101, 40),
    ("总部.包覆三部", 6101, 40),
]
# Machines only the ERP knows: the terminal adds them to `machines` at start.
# "wf240" is not "WF": the terminal takes it for a 曼尼加图 machine.
ERP_ONLY_MACHINES = [("1101", "WF192"), ("2102", "MN240"), ("3105", "WF240"),
                     ("7101", "WF192"), ("7102", "wf240")]
OTHER_MACHINES = [  # (class, number prefix, count, position, model, spindles)
    ("络筒机", "LT", 12, "总部.络筒车间", "村田", 60),
    ("倍捻机", "DT", 6, "总部.倍捻车间", "日发", 144),
]

FLAG_COLOURS = ["白", "红", "橙", "黄", "绿", "蓝", "紫"]
FLAG_SHAPES = ["点", "三角", "一杠", "二杠", "五星", "A", "B", "D", "C", "E",
               "H", "L", "N", "R", "X", "S", "Z"]
TUBE_SPECS = ["6", "7", "8", "9", "10"]
TUBE_WEIGHTS = [2, 3, 4, 3, 2]

RAW_TYPES = [("1", "氨纶"), ("2", "锦纶"), ("3", "涤纶"), ("4", "棉"), ("5", "粘胶")]
RAW_PROPS = [("1", "普通"), ("2", "高弹"), ("3", "耐氯"), ("4", "抗菌"), ("5", "阻燃")]

ACTION_TUBE_CHANGE = [4, 5, 7, 8, 10, 12, 14, 15]
ACTION_OTHER = [1, 2, 3, 6, 9, 11, 13]

STAFF = ["孙立", "周强", "吴倩", "郑凯", "冯雪", "何静", "许明", "蒋丽"]
CUSTOMERS = ["华丰纺织", "新宇针织", "锦程服饰", "东方织造", "恒泰袜业", "美雅内衣"]
NYLON_MAKERS = ["锦联", "恒申", "义乌华鼎", "台华", "神马"]
SHIFT_LEADERS = ["王芳", "李娟", "赵敏", "陈静", "刘洋"]
WORKERS = ["张丽", "黄敏", "周燕", "吴霞", "徐娜", "孙婷", "马琳", "朱红",
           "胡洁", "郭梅", "林芳", "何萍"]
WINDING_DEPT = "总部\\络筒车间"

PRIV_PLAN = ["络筒计划.", "络筒计划.新建计划", "络筒计划.修改计划", "络筒计划.删除计划"]
PRIV_FLAGS = ["铝管标识.", "铝管标识.创建铝管标识", "铝管标识.修改铝管标识",
              "铝管标识.修改停产状态"]
PRIV_USERS = ["用户管理.", "用户管理.新建用户", "用户管理.修改用户", "用户管理.删除用户"]
PRIV_CARDS = ["工艺参数"]
USERS = [  # login, name, privileges, has card, forbidden
    ("admin", "系统管理员", [], True, False),
    ("zhangwei", "张伟", ["络筒计划.", "铝管标识.", "工艺参数"], True, False),
    ("lijuan", "李娟", ["络筒计划.", "铝管标识.", "工艺参数"], True, False),
    ("wangfang", "王芳", PRIV_PLAN + PRIV_FLAGS + PRIV_CARDS, True, False),
    ("chenjing", "陈静", PRIV_PLAN + PRIV_CARDS, False, False),
    ("liuyang", "刘洋", PRIV_USERS + PRIV_CARDS, False, False),
    ("zhaomin", "赵敏", ["络筒计划.", "工艺参数"], True, True),
    ("guest", "访客", [], False, False),
]

# Password hashing limits of the program (Argon2id, t = 2, m = 19 MiB).
PWHASH_OPSLIMIT = 2
PWHASH_MEMLIMIT = 19922944
PWHASH_STRBYTES = 128

SQL_BATCH_BYTES = 2_000_000

SITE_INIT_DIR = Path(__file__).resolve().parent.parent / "init"


# ---------------------------------------------------------------------------
# Helpers

def sql_text(value):
    """A quoted SQL string literal (backslash escapes are on by default)."""
    return "'" + value.replace("\\", "\\\\").replace("'", "\\'") + "'"


_JSON_SPECIAL = re.compile(r'["\\\x00-\x1f]')


def json_member(key, value):
    """'"key":value' as JSON, characters beyond ASCII kept as they are."""
    if isinstance(value, str) and not _JSON_SPECIAL.search(value):
        return '"%s":"%s"' % (key, value)
    return json.dumps({key: value}, ensure_ascii=False)[1:-1]


def json_member_ascii(key, value):
    """'"key":value' as JSON with \\u escapes, as older ERP versions wrote it."""
    return json.dumps({key: value})[1:-1]


def sql_value(value):
    if value is None:
        return "NULL"
    if isinstance(value, (int, float)):
        return str(value)
    if isinstance(value, dt.datetime):
        return "'" + value.isoformat(sep=" ") + "'"
    if isinstance(value, dt.date):
        return "'" + value.isoformat() + "'"
    return sql_text(value)


class SqlWriter:
    """Multi-row INSERTs of bounded size, written to a stream."""

    def __init__(self, out):
        self.out = out

    def line(self, text):
        self.out.write(text + "\n")

    def insert(self, table, columns, rows):
        self.insert_rendered(table, columns,
                             ("(" + ", ".join(sql_value(v) for v in row) + ")" for row in rows))

    def insert_rendered(self, table, columns, rows):
        """rows: value tuples already rendered as SQL text, "(...)"."""
        head = "INSERT INTO %s (%s) VALUES\n" % (table, ", ".join("`%s`" % c for c in columns))
        batch, size = [], 0
        for text in rows:
            batch.append(text)
            size += len(text)
            if size >= SQL_BATCH_BYTES:
                self.out.write(head + ",\n".join(batch) + ";\n")
                batch, size = [], 0
        if batch:
            self.out.write(head + ",\n".join(batch) + ";\n")


class ErpClock:
    """Local date-times to the ERP's integer times (see the module doc)."""

    EPOCH = dt.datetime(1970, 1, 1)

    def __init__(self):
        self._offsets = {}

    def _offset_seconds(self, t):
        key = (t.year, t.month, t.day, t.hour)
        offset = self._offsets.get(key)
        if offset is None:
            offset = int(t.astimezone().utcoffset().total_seconds())  # local - UTC
            self._offsets[key] = offset
        return offset

    def __call__(self, t):
        bias_minutes = -self._offset_seconds(t) // 60
        return int((t - self.EPOCH).total_seconds()) - 28800 + 60 * bias_minutes


def hash_password(password):
    name = ctypes.util.find_library("sodium") or "libsodium.so.23"
    lib = ctypes.CDLL(name)
    if lib.sodium_init() < 0:
        raise RuntimeError("libsodium could not be initialised")
    out = ctypes.create_string_buffer(PWHASH_STRBYTES)
    raw = password.encode()
    alg = lib.crypto_pwhash_alg_argon2id13()
    rc = lib.crypto_pwhash_str_alg(out, raw, ctypes.c_ulonglong(len(raw)),
                                   ctypes.c_ulonglong(PWHASH_OPSLIMIT),
                                   ctypes.c_size_t(PWHASH_MEMLIMIT), ctypes.c_int(alg))
    if rc != 0:
        raise RuntimeError("crypto_pwhash_str_alg failed (out of memory?)")
    return out.value.decode()


def random_password():
    alphabet = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ23456789"
    return "".join(alphabet[b % len(alphabet)] for b in os.urandom(12))


def random_card_number(taken):
    while True:
        number = "%010d" % (int.from_bytes(os.urandom(5), "big") % 10**10)
        if number not in taken:
            taken.add(number)
            return number


# ---------------------------------------------------------------------------
# Tech-card parameters: the dictionary and the JSON keys

# Keys the terminal interprets, per yarn: (key of yarn 0, key of yarn 1, caption tail, type, picklist)
YARN_KEYS = [
    ("p294", "p300", "包覆捻向", "映射", "0=无|1=S|2=Z|3="),
    ("p15", "p132", "锦纶批号", "文字", ""),
    ("p213", "p214", "锦纶捻向", "映射", "0=无|1=S|2=Z|3="),
    ("p16", "p133", "铝管标识", "文字", ""),
    ("p29", "p299", "纱线颜色", "文字", ""),
    ("p303", "p305", "原料类型", "映射", "|".join("%s=%s" % c for c in RAW_TYPES)),
    ("p304", "p306", "原料特性", "映射", "|".join("%s=%s" % c for c in RAW_PROPS)),
    ("p27", "p296", "氨纶批号", "文字", ""),
    ("p28", "p292", "氨纶规格", "文字", ""),
    ("p13", "p130", "锦纶规格", "文字", ""),
    ("p14", "p131", "锦纶厂家", "文字", ""),
]
SPECIAL_KEYS = {k for row in YARN_KEYS for k in row[:2]} | {"p32", "p302", "p2", "p3"}

# Optional process parameters: (group, name, type, picklist, value maker id).
OPTIONAL_GROUPS = [
    ("工艺参数.牵伸", ["氨纶牵伸倍数", "锦纶超喂率", "总牵伸", "预牵伸", "后区牵伸"]),
    ("工艺参数.卷绕", ["卷绕张力", "卷绕角", "筒子定重", "筒子直径", "成形方式"]),
    ("工艺参数.速度", ["锭速", "罗拉速度", "卷取速度", "车速"]),
    ("工艺参数.温度", ["热箱温度", "定型温度", "车间温度", "车间湿度"]),
    ("质量要求", ["捻度偏差", "强力", "伸长率", "条干CV值", "断头率", "外观等级"]),
    ("包装要求", ["包装方式", "每箱筒数", "纸管颜色", "标签要求", "箱唛"]),
    ("设备参数", ["导丝器型号", "钢领型号", "锭子型号", "张力器", "罗拉隔距"]),
    ("检验记录", ["检验日期", "检验时间", "检验人", "复检日期时间", "样品编号"]),
    ("备注信息", ["注意事项", "客户要求", "特殊说明"]),
]
PER_YARN_OPTIONAL = ["捻度", "包覆圈数", "张力", "超喂"]


class ParamCatalog:
    """The db_dict rows and, for every optional JSON key, a value maker."""

    def __init__(self, rng):
        self.rng = rng
        self.rows = []          # (field_name, caption, picklist, data_type, auto_filled, remark)
        self.optional = []      # (key, maker)
        self.per_yarn = []      # (key0, key1, maker)
        self._build()

    def _add(self, field, caption, data_type, picklist="", auto=0, remark=""):
        self.rows.append((field, caption, picklist, data_type, auto, remark))

    def _maker(self, name, data_type):
        rng = self.rng
        if data_type == "整数":
            lo = rng.randint(1, 200)
            return lambda r: str(r.randint(lo, lo * 3))
        if data_type == "浮点数":
            lo = rng.uniform(0.5, 50)
            return lambda r: "%.2f" % r.uniform(lo, lo * 1.5)
        if data_type == "百分比":
            return lambda r: "%.1f" % r.uniform(80, 100)
        if data_type == "日期":
            return lambda r: "20%02d-%02d-%02d" % (r.randint(22, 24), r.randint(1, 12), r.randint(1, 28))
        if data_type == "时间":
            return lambda r: "%02d:%02d" % (r.randint(7, 22), r.randint(0, 59))
        if data_type == "日期时间":
            return lambda r: "20%02d-%02d-%02d %02d:%02d:00" % (
                r.randint(22, 24), r.randint(1, 12), r.randint(1, 28), r.randint(7, 22), r.randint(0, 59))
        if data_type.startswith("枚举"):
            return None  # set by the caller with the choices
        phrases = ["按公司标准执行", "正常生产，注意巡检", "按客户要求执行，不得擅自更改",
                   "注意防潮，轻拿轻放，避免压伤", "无特殊要求", "首件送检合格后方可批量生产",
                   "A级品率不低于百分之九十五", "优等品，外观无油污无毛丝", "纸箱包装，每箱内衬塑料袋",
                   "白色纸管，管头贴批号标签", "张力均匀，成形良好，无凸边", "每班检查一次并记录"]
        return lambda r: r.choice(phrases) if name != "检验人" else r.choice(STAFF)

    def _build(self):
        rng = self.rng
        # Header fields: captions the viewer looks up without a group.
        self._add("number", "工艺编号", "文字")
        self._add("author", "制表", "文字")
        self._add("checker", "审核", "文字")
        self._add("updated_at", "修改", "时间戳", auto=1)
        self._add("id", "", "整数", remark="内部编号，不显示")
        self._add("batch_num", "基本信息.包纱批号", "文字")
        self._add("spec", "基本信息.规格", "文字")
        self._add("customer", "基本信息.客户", "文字")
        # A picklist with a line break after "|": leading control characters
        # of an entry are skipped when the value is shown.
        self._add("status", "基本信息.状态", "映射", "0=草稿|\r\n1=已审核|\r\n2=作废")
        self._add("created_at", "基本信息.创建时间", "时间戳", auto=1)
        self._add("remark", "基本信息.备注", "文字")
        self._add("parameters_json.p32", "基本信息.铝管规格", "文字")
        self._add("parameters_json.p302", "基本信息.分层包覆", "映射", "0=否|1=是")
        self._add("parameters_json.p2", "基本信息.品名", "文字")
        self._add("parameters_json.p3", "基本信息.定型方式", "枚举:热定型|冷定型|不定型")
        self._add("parameters_json.p_outdated", "基本信息.停产", "映射", "0=否|1=是")
        self._add("parameters_json.p_name", "基本信息.最后修改人", "文字", auto=1)
        self._add("parameters_json.p_updated_at", "基本信息.最后修改时间", "时间戳", auto=1)
        for yarn, prefix in ((0, "<X>"), (1, "<Y>")):
            for row in YARN_KEYS:
                self._add("parameters_json." + row[yarn], "%s.%s" % (prefix, row[2]), row[3], row[4])
        free = [n for n in range(1, 311) if "p%d" % n not in SPECIAL_KEYS]
        rng.shuffle(free)
        # Per-yarn optional pairs under "<X>.工艺" / "<Y>.工艺".
        for name in PER_YARN_OPTIONAL:
            k0, k1 = "p%d" % free.pop(), "p%d" % free.pop()
            data_type = "浮点数" if name != "包覆圈数" else "整数"
            self._add("parameters_json." + k0, "<X>.工艺.%s" % name, data_type)
            self._add("parameters_json." + k1, "<Y>.工艺.%s" % name, data_type)
            self.per_yarn.append((k0, k1, self._maker(name, data_type)))
        types = ["整数", "浮点数", "文字", "文字", "百分比", "文字", "日期", "时间", "日期时间"]
        for group, names in OPTIONAL_GROUPS:
            for name in names:
                key = "p%d" % free.pop()
                if name.endswith("日期"):
                    data_type = "日期"
                elif name.endswith("日期时间"):
                    data_type = "日期时间"
                elif name.endswith("时间"):
                    data_type = "时间"
                elif name in ("成形方式", "包装方式", "外观等级"):
                    data_type = "枚举"
                else:
                    data_type = rng.choice(types[:6])
                if data_type == "枚举":
                    choices = {"成形方式": "平行|交叉|锥形", "包装方式": "纸箱|编织袋|托盘",
                               "外观等级": "AA|A|B"}[name]
                    self._add("parameters_json." + key, "%s.%s" % (group, name), "枚举", choices)
                    options = choices.split("|")
                    maker = (lambda opts: lambda r: r.choice(opts))(options)
                else:
                    # A few types are stored with blanks around them.
                    stored = " %s " % data_type if rng.random() < 0.05 else data_type
                    self._add("parameters_json." + key, "%s.%s" % (group, name), stored)
                    maker = self._maker(name, data_type)
                self.optional.append((key, maker))
        # Further numbered parameters without a meaningful group.
        while len(free) > 60:
            key = "p%d" % free.pop()
            data_type = rng.choice(types[:6])
            self._add("parameters_json." + key, "其他参数.参数%s" % key[1:], data_type)
            self.optional.append((key, self._maker(key, data_type)))
        # Parameters the dictionary knows but no card carries.
        self._add("parameters_json.p900", "其他参数.旧版参数", "文字", remark="已不再使用")


# ---------------------------------------------------------------------------
# The demo world

class Card:
    __slots__ = ("id", "batch", "tube", "layered", "yarns", "outdated", "flags")

    def __init__(self, card_id, batch, tube, layered):
        self.id = card_id
        self.batch = batch
        self.tube = tube
        self.layered = layered
        self.yarns = [None, None]   # (covering twist code, nylon batch, nylon twist code)
        self.outdated = False
        self.flags = [None, None]   # flag as the terminal will see it (None: no yarn)


class FlagBook:
    """Hands out one flag per (tube spec, nylon twist spec), so that a flag
    label stands for one nylon; flags come one pattern first, then two
    patterns joined by "+"."""

    def __init__(self, seed):
        self.seed = seed
        self.by_tube = {t: {} for t in TUBE_SPECS}
        self._sources = {t: self._names(t) for t in TUBE_SPECS}

    def _names(self, tube):
        rng = random.Random("%d/%s" % (self.seed, tube))
        singles = [c + s for c in FLAG_COLOURS for s in FLAG_SHAPES]
        rng.shuffle(singles)
        seen = {"本色"}
        yield "本色"
        for flag in singles:
            seen.add(flag)
            yield flag
        while True:
            flag = rng.choice(singles) + "+" + rng.choice(singles)
            if flag not in seen:
                seen.add(flag)
                yield flag

    def flag(self, tube, twist_spec):
        table = self.by_tube[tube]
        flag = table.get(twist_spec)
        if flag is None:
            flag = table[twist_spec] = next(self._sources[tube])
        return flag

    def other_nylons_flag(self, rng, tube, nylon_batch):
        """A flag this tube spec already gives to another nylon (for a conflict)."""
        theirs = [f for spec, f in self.by_tube[tube].items()
                  if not spec.startswith(nylon_batch + "*")]
        return rng.choice(theirs) if theirs else None


class CardFactory:
    """Builds the ct_technology rows, one rendered VALUES tuple per card, and
    keeps what the plans need to know of each card (Card)."""

    TWIST_TEXT = {"0": "无", "1": "S", "2": "Z"}
    BATCH_LINES = ["A", "B", "C", "K", "M", "T"]

    def __init__(self, rng, catalog, clock, count, seed, date):
        self.rng = rng
        self.catalog = catalog
        self.clock = clock
        self.count = count
        self.cards = []
        self.flags = FlagBook(seed)
        self.now = dt.datetime.combine(date, dt.time(9, 0))
        self.batches = self._nylon_batches()
        self.popular = self.batches[: max(10, len(self.batches) // 5)]
        self.profiles = [self._profile() for _ in range(48)]
        self.conflict_every = max(60, count // 10)
        self.customers = [sql_text(c) for c in CUSTOMERS]
        self.staff = [sql_text(s) for s in STAFF]

    def _nylon_batches(self):
        """(batch, spec text, maker) of the nylon in stock."""
        rng = self.rng
        count = max(40, self.count // 8)
        seen, batches = set(), []
        codes = ["JL", "HS", "HD", "TH", "SM"]
        while len(batches) < count:
            den = rng.choice([20, 30, 40, 40, 50, 70])
            fil = rng.choice([12, 24, 34, 48])
            code = rng.randrange(len(codes))
            name = "%dD%dF-%s%04d" % (den, fil, codes[code], rng.randint(1, 9999))
            if name not in seen:
                seen.add(name)
                batches.append((name, "%dD/%dF" % (den, fil), NYLON_MAKERS[code]))
        return batches

    def _profile(self):
        """A card template: optional parameters shared by the cards made from
        it, in key order, with places (None) for the per-card keys. The shared
        members are encoded once, plainly and with \\u escapes."""
        rng, catalog = self.rng, self.catalog
        keys = rng.sample(catalog.optional, min(rng.randint(58, 112), len(catalog.optional)))
        values = {k: maker(rng) for k, maker in keys}
        for k0, k1, maker in rng.sample(catalog.per_yarn, rng.randint(1, len(catalog.per_yarn))):
            values[k0] = maker(rng)
            values[k1] = maker(rng)
        varying = [(k, maker) for k, maker in keys[:4]]
        for k, _ in varying:
            values[k] = None
        for row in YARN_KEYS:
            values[row[0]] = values[row[1]] = None
        for k in ("p2", "p3", "p32", "p302"):
            values[k] = None
        ordered = sorted(values.items(), key=lambda kv: int(kv[0][1:]))
        members = [(k, None if v is None else json_member(k, v),
                    None if v is None else json_member_ascii(k, v)) for k, v in ordered]
        # The ERP's older serialised form of the template (never read).
        legacy = sql_text("\n".join("%s=%s" % (k, v or "") for k, v in ordered[:48]))
        return members, varying, legacy

    def make(self, i):
        rng = self.rng
        created = self.now - dt.timedelta(seconds=rng.randint(30 * 86400, 730 * 86400))
        updated = created + dt.timedelta(seconds=rng.randint(0, 20 * 86400))
        yy = created.year % 100
        batch_num = "%s%02d%02d%05d" % (rng.choice(self.BATCH_LINES), yy, created.month, i)
        card = Card(i, batch_num, rng.choices(TUBE_SPECS, TUBE_WEIGHTS)[0], rng.random() < 0.12)
        card.outdated = rng.random() < 0.03
        members, varying, legacy = rng.choice(self.profiles)
        p = {k: maker(rng) for k, maker in varying}
        self._yarns(p, card, yy)
        if i % self.conflict_every == 7 and card.yarns[0] is not None:
            flag = self.flags.other_nylons_flag(rng, card.tube, card.yarns[0][1])
            if flag:
                p["p16"] = card.flags[0] = flag        # a deliberate flag conflict
        self._card_level(p, card, i)
        created_u, updated_u = self.clock(created), self.clock(updated)
        if rng.random() < 0.15:                        # last changed through the web service
            login, name = rng.choice([("wangfang", "王芳"), ("zhangwei", "张伟")])
            p["p_name"] = "LT.%s(%s)" % (login, name)
            p["p_updated_at"] = updated_u if rng.random() < 0.8 else updated_u - 86400
        if card.outdated or rng.random() < 0.3:
            p["p_outdated"] = "1" if card.outdated else "0"
        self.cards.append(card)
        text = self._json(members, p, escaped=rng.random() < 0.1)
        return "(%d, 'GY%02d-%05d', %s, '%s', %s, %s, %s, %d, '', %d, %d, %s, %s)" % (
            i, yy, i, sql_text("%s+%s" % (p["p28"], p["p13"])), batch_num,
            rng.choice(self.customers), rng.choice(self.staff), rng.choice(self.staff),
            1 if rng.random() < 0.97 else rng.choice([0, 2]),
            created_u, updated_u, legacy, sql_text(text))

    EXTRA_KEYS = ("p401", "p_name", "p_updated_at", "p_outdated")

    @classmethod
    def _json(cls, members, p, escaped):
        """The card's JSON text: the template's members in order with the
        card's own values in their places, then the card's extra keys; a key
        whose value is None is left out. Older cards (escaped) carry \\u escapes."""
        encode = json_member_ascii if escaped else json_member
        parts = []
        for key, plain, ascii_only in members:
            if plain is not None:
                parts.append(ascii_only if escaped else plain)
            else:
                value = p.get(key)
                if value is not None:
                    parts.append(encode(key, value))
        for key in cls.EXTRA_KEYS:
            value = p.get(key)
            if value is not None:
                parts.append(encode(key, value))
        return "{" + ",".join(parts) + "}"

    def _yarns(self, p, card, yy):
        """The per-yarn keys: ordinary S+Z cards, a few with one yarn only,
        layered cards with an upper and a lower layer."""
        rng = self.rng
        if card.layered:
            codes = rng.choices([("0", "0"), ("1", "2"), ("1", "1")], [80, 17, 3])[0]
        else:
            shape = rng.random()
            codes = ("1", "0") if shape < 0.04 else ("0", "2") if shape < 0.05 else ("1", "2")
        nylon = rng.choice(self.popular if rng.random() < 0.6 else self.batches)
        nylons = (nylon, nylon if rng.random() < 0.8 else rng.choice(self.batches))
        twists = rng.choices([("2", "1"), ("1", "2"), ("0", "0")], [60, 25, 15])[0]
        spandex = rng.choice(["20D", "30D", "40D", "70D"])
        spandex_batch = "SP%02d%04d" % (yy, rng.randint(1, 9999))
        colour = rng.choice(["本白", "兰色", "黑色", "本", "米白"])
        raw_type = rng.choice(["1", "2", "2", "3", "9"])
        raw_prop = rng.choice(["1", "1", "2", "3", "4", "5", "8"])
        for y in (0, 1):
            keys = [row[y] for row in YARN_KEYS]
            exists = card.layered or codes[y] == ("1", "2")[y]
            batch, spec, maker = nylons[y]
            twist_spec = "%s*%s捻" % (batch, self.TWIST_TEXT[twists[y]])
            flag = self.flags.flag(card.tube, twist_spec)
            stored, flag = self._stored_flag(flag) if exists else ("无", None)
            (p0, p15, p213, p16, p29, p303, p304, p27, p28, p13, p14) = keys
            p[p0], p[p15], p[p213] = codes[y], batch, twists[y]
            p[p16] = stored
            p[p29], p[p303], p[p304] = colour, raw_type, raw_prop
            p[p27], p[p28], p[p13], p[p14] = spandex_batch, spandex, spec, maker
            if exists:
                card.yarns[y] = (codes[y], batch, twists[y])
                card.flags[y] = flag

    def _stored_flag(self, flag):
        """(text stored in the ERP or None for a missing key, flag as read)."""
        roll = self.rng.random()
        if roll < 0.04:
            return "无", "无"                    # waiting for a flag
        if roll < 0.05:
            return None, ""                      # key missing: an empty flag
        stored = flag
        if roll < 0.20 and "蓝" in flag:
            stored = stored.replace("蓝", "兰")   # older spelling
        if roll > 0.85 and "+" in flag:
            stored = stored.replace("+", "/")
        if flag == "本色" and roll < 0.5:
            stored = "本"
        elif 0.5 < roll < 0.505:
            stored += "无"                       # a stray 无, dropped on reading
        return stored, flag

    def _card_level(self, p, card, i):
        rng = self.rng
        p["p2"] = rng.choice(["氨纶锦纶包覆纱", "锦纶弹力包覆纱", "高弹包覆纱"])
        p["p3"] = rng.choice(["热定型", "冷定型", "不定型"])
        p["p32"] = card.tube
        if card.layered:
            p["p302"] = "1"
        elif i % 997 == 500:
            p["p302"] = 1                         # a number, not the text "1"
        elif rng.random() < 0.5:
            p["p302"] = "0"
        if i % 1499 == 77:
            p["p401"] = "临时参数"                  # not in the dictionary yet


class PlanFactory:
    """Covering plans (ct_plan, ct_plan_detail) for every day of the weeks
    around the date: 40-80 machine actions a day, each machine at most once.
    The first seven actions of every day trip the planning checks of the
    winding plan screen; two days carry further faults on purpose."""

    TRIPS = 7

    def __init__(self, rng, cards, machines, clock, date):
        self.rng = rng
        self.cards = cards
        self.clock = clock
        self.date = date
        usable = [c for c in cards if not c.outdated and c.yarns[0] is not None]
        self.popular = rng.sample(usable, min(len(usable), 120))
        self.single_s = [c for c in usable if c.yarns[1] is None]
        self.conflicted = self._conflicting_pair()
        self.covering = [m for m in machines if m[3] is not None]
        self.erp_only = [m for m in machines if m[3] is None]
        self.current = {m[0]: rng.choice(self.popular).id for m in machines}
        self.detail_id = 0

    def days(self):
        """Monday before the month's first day (or two weeks back) to the
        Sunday after the month's end (or a week ahead)."""
        first = self.date.replace(day=1)
        start = min(first, self.date - dt.timedelta(days=14))
        start -= dt.timedelta(days=start.weekday())
        next_month = (first + dt.timedelta(days=32)).replace(day=1)
        end = max(next_month - dt.timedelta(days=1), self.date + dt.timedelta(days=7))
        end += dt.timedelta(days=6 - end.weekday())
        while start <= end:
            yield start
            start += dt.timedelta(days=1)

    def build(self):
        plans, details = [], []
        for plan_id, day in enumerate(self.days(), start=1):
            plans.append(self._plan(plan_id, day, details))
        return plans, details

    def _plan(self, plan_id, day, details):
        rng = self.rng
        base = dt.datetime.combine(day, dt.time(0, 0))
        made = base - dt.timedelta(hours=10)        # planned the afternoon before
        count = rng.randint(40, 80)
        chosen = rng.sample(self.covering, count - 2) + rng.sample(self.erp_only, 2)
        rng.shuffle(chosen)
        if day == self.date + dt.timedelta(days=1):
            # The conflicting pair (actions 7 and 8) goes to covering machines,
            # which the department filters of the winding plan screen show.
            chosen.sort(key=lambda m: m[3] is None)
        for k, machine in enumerate(chosen):
            details.append(self._detail(plan_id, day, base, made, k, machine))
        if plan_id % 5 == 3:                        # a detail without a machine (ignored)
            self.detail_id += 1
            details.append((self.detail_id, plan_id, None, 0, rng.choice(self.popular).id, 1, 2,
                            7, 2, self.clock(base + dt.timedelta(hours=10)), "无机台", 0, 0))
        return (plan_id, "%s包覆开机计划" % day.isoformat(), day, 1, rng.choice(STAFF),
                self.clock(made), self.clock(made + dt.timedelta(hours=10)))

    def _action(self, k):
        """(action code, is_need_stock, start hour after the plan day's 00:00
        or None for no start time) of the k-th action of a day."""
        rng = self.rng
        status, need = rng.choice(ACTION_TUBE_CHANGE), 2
        hour = rng.uniform(24.0, 31.9) if rng.random() < 0.04 else rng.uniform(8.05, 23.95)
        if k == 0:
            hour = None                               # 计划执行时间未填
        elif k == 1:
            hour = rng.choice([6.5, 33.0])            # 不在允许范围
        elif k == 2:
            hour = rng.choice([8.0, 26.5])            # 08:00 sharp / after midnight
        elif k == 3:
            status = rng.choice(ACTION_OTHER)         # needs tubes, action does not
        elif k == 4:
            need = 1                                  # tube change without tubes
        elif k < self.TRIPS:
            status, need = rng.choice(ACTION_OTHER), rng.choice([1, 1, 0])
        elif rng.random() < 0.2:
            status, need = rng.choice(ACTION_OTHER), 1
        return status, need, hour

    def _detail(self, plan_id, day, base, made, k, machine):
        rng = self.rng
        self.detail_id += 1
        cur = self.current[machine[0]]
        status, need, hour = self._action(k)
        if status in (1, 7, 10, 14):                  # 生头, 改开, 落纱改开, 开机: a new card
            planned = rng.choice(self.popular).id
        elif status in (11, 13):                      # stops: no card
            planned = 0
        else:
            planned = cur
        layers = None
        if day == self.date + dt.timedelta(days=1) and k in (7, 8) and self.conflicted:
            planned, status, need = self.conflicted[k - 7].id, 7, 2
        elif day == self.date - dt.timedelta(days=6) and k == 7:
            planned, status, need = len(self.cards) + 1000, 7, 2      # no such card
        elif day == self.date - dt.timedelta(days=6) and k == 8 and self.single_s:
            planned, status, need = rng.choice(self.single_s).id, 7, 2
            layers = (1, 2)                                          # the card has no Z yarn
        up, down = layers or self._layers(planned)
        if status in (1, 2) and rng.random() < 0.5:
            cur = 0                                   # threading an empty machine
        when = 0 if hour is None else self.clock(base + dt.timedelta(hours=hour))
        changed = made + dt.timedelta(minutes=rng.randint(0, 600))
        if 0 < planned <= len(self.cards):
            self.current[machine[0]] = planned
        return (self.detail_id, plan_id, machine[0], cur, planned, up, down, status, need, when,
                "", self.clock(changed - dt.timedelta(hours=2)), self.clock(changed))

    def _layers(self, card_id):
        """Twist codes of the planned upper and lower layer for a card."""
        if not 0 < card_id <= len(self.cards):
            return 0, 0
        card = self.cards[card_id - 1]
        if card.layered:
            return (0, 0) if self.rng.random() < 0.8 else (1, 2)
        if card.yarns[1] is None:
            return 1, 1
        if card.yarns[0] is None:
            return 2, 2
        return self.rng.choices([(1, 2), (1, 1), (2, 2)], [80, 12, 8])[0]

    def _conflicting_pair(self):
        """Two usable cards whose first yarns share a flag label but not the nylon."""
        by_label = {}
        for c in self.cards:
            if c.outdated or c.yarns[0] is None or c.flags[0] in (None, "无", ""):
                continue
            seen = by_label.setdefault((c.flags[0], c.tube), {})
            seen.setdefault((c.yarns[0][1], c.yarns[0][2]), c)
            if len(seen) > 1:
                return list(seen.values())[:2]
        return None


class Generator:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.clock = ErpClock()
        self.date = args.date
        self.app = "`%s`" % args.app_db
        self.erp = "`%s`" % args.erp_db
        self.cards = []
        self.catalog = ParamCatalog(random.Random(args.seed + 1))
        self.machines = []   # (erp id, number, type, position or None, spindles)
        self.logins = []

    # -- names ---------------------------------------------------------------
    def app_table(self, table):
        return "%s.`%s`" % (self.app, table)

    def erp_table(self, table):
        return "%s.`%s`" % (self.erp, table)

    # -- machines ------------------------------------------------------------
    def build_machines(self, w):
        rng = self.rng
        erp_rows, app_rows = [], []
        machine_id = 0
        disp = 0
        for position, first, count in DEPARTMENTS:
            for i in range(count):
                machine_id += 1
                number = str(first + i)
                spindles = rng.choice([192, 240, 240])
                maker = "WF" if rng.random() < 0.7 else "MN"
                mtype = "%s%d" % (maker, spindles)
                up, down = rng.choices([(1, 2), (1, 1), (2, 2), (0, 0)], [85, 6, 4, 5])[0]
                erp_rows.append((machine_id, number, mtype, up, down, 1, None, 0, 0))
                disp += 10
                attr = json.dumps({"spindle_count": str(spindles),
                                   "maker": "伟峰" if maker == "WF" else "曼尼加图"},
                                  ensure_ascii=False)
                app_rows.append(("BF" + number, "包覆机", position,
                                 "伟峰" if maker == "WF" else "曼尼加图", spindles, attr, None, disp))
                self.machines.append((machine_id, number, mtype, position, spindles))
        for number, mtype in ERP_ONLY_MACHINES:
            machine_id += 1
            spindles = int(mtype[2:5])
            erp_rows.append((machine_id, number, mtype, 1, 2, 1, "新机台", 0, 0))
            self.machines.append((machine_id, number, mtype, None, spindles))
        for mclass, prefix, count, position, model, spindles in OTHER_MACHINES:
            for i in range(count):
                disp += 10
                app_rows.append(("%s%02d" % (prefix, i + 1), mclass, position, model, spindles,
                                 json.dumps({"spindle_count": str(spindles)}), None, disp))
        w.insert(self.erp_table("ct_machine"),
                 ["id", "number", "type", "up_nian", "down_nian", "status", "remark",
                  "created_at", "updated_at"], erp_rows)
        w.insert(self.app_table("machines"),
                 ["machine_num", "machine_class", "machine_position", "machine_model",
                  "machine_spindles", "machine_attr", "note", "disp_ord"], app_rows)

    # -- tech cards ----------------------------------------------------------
    def build_cards(self, w):
        factory = CardFactory(self.rng, self.catalog, self.clock, self.args.cards,
                              self.args.seed, self.date)
        columns = ["id", "number", "spec", "batch_num", "customer", "author", "checker", "status",
                   "remark", "created_at", "updated_at", "parameters", "parameters_json"]
        w.insert_rendered(self.erp_table("ct_technology"), columns,
                          (factory.make(i) for i in range(1, self.args.cards + 1)))
        self.cards = factory.cards

    def write_dictionary(self, w):
        rows = []
        for ord_, (field, caption, picklist, data_type, auto, remark) in enumerate(self.catalog.rows):
            rows.append(("ct_technology", field, caption, picklist, data_type, auto,
                         (ord_ + 1) * 10, remark or None))
        w.insert(self.app_table("db_dict"),
                 ["table_name", "field_name", "field_caption", "picklist", "data_type",
                  "auto_filled", "ord", "remark"], rows)

    # -- plans ---------------------------------------------------------------
    def build_plans(self, w):
        factory = PlanFactory(random.Random(self.args.seed + 2), self.cards, self.machines,
                              self.clock, self.date)
        plans, details = factory.build()
        w.insert(self.erp_table("ct_plan"),
                 ["id", "name", "date_time", "status", "author", "created_at", "updated_at"], plans)
        w.insert(self.erp_table("ct_plan_detail"),
                 ["id", "plan_id", "machine_id", "cur_technology_id", "plan_action_technology_id",
                  "up_nian", "down_nian", "plan_action_status", "is_need_stock",
                  "plan_action_time", "remark", "created_at", "updated_at"], details)

    # -- reference data --------------------------------------------------------
    def write_reference(self, w):
        w.insert(self.erp_table("ct_config"), ["name", "value", "remark"], [
            ("原料类型", "\n".join("%s|%s" % c for c in RAW_TYPES), "工艺单原料类型代码"),
            ("原料特性", "\n".join("%s|%s" % c for c in RAW_PROPS), "工艺单原料特性代码"),
            ("系统名称", "新CRM", ""),
        ])
        w.insert(self.app_table("sys_params"), ["param_class", "param_ord", "param_name", "param_tag", "note"], [
            ("铝管规格", 1, "6", 6, ""),
            ("铝管规格", 2, "8", 8, ""),
            ("铝管规格", 3, "10", 10, ""),
        ])

    def write_site_init(self, w):
        """db/init's files, as korvane-cli db-init applies them to a new site
        (the attendance shifts): the same text, so the demo and a new site
        agree, and each inserts only what a database lacks, so a database
        made by db-init gets no second copy. They name no database."""
        w.line("USE `%s`;" % self.args.app_db)
        for path in sorted(SITE_INIT_DIR.glob("*.sql")):
            w.line(path.read_text(encoding="utf-8"))

    def write_attendance(self, w):
        rng = random.Random(self.args.seed + 3)
        masters, details = [], []
        att_id = 0
        for back in range(10, 0, -1):
            day = self.date - dt.timedelta(days=back)
            shifts = [0, 1, 2] if back % 4 else [3, 4]
            for shift in shifts:
                att_id += 1
                plan = rng.randint(6, 12)
                actual = plan - rng.randint(0, 2) if rng.random() < 0.7 else None
                masters.append((att_id, day, WINDING_DEPT, shift,
                                SHIFT_LEADERS[(back + shift) % len(SHIFT_LEADERS)], plan, actual))
                if rng.random() < 0.5:
                    for row, name in enumerate(rng.sample(WORKERS, min(plan, len(WORKERS)))):
                        details.append((att_id, row, name, rng.choice([0, 0, 0, 1, 2]), ""))
        w.insert(self.app_table("attendance_master"),
                 ["att_id", "att_date", "dept", "att_shift", "work_group", "plan_nop", "actual_nop"],
                 masters)
        w.insert(self.app_table("attendance_detail"),
                 ["att_id", "row_ord", "people_name", "att_type", "note"], details)

    def write_users(self, w):
        taken = set()
        rows = []
        for login, name, privileges, has_card, forbidden in USERS:
            password = random_password()
            card = random_card_number(taken) if has_card else None
            rows.append((login, hash_password(password), name, card, 1 if forbidden else 0,
                         ",".join(privileges), None, None))
            self.logins.append((login, password, card or "", name, forbidden))
        w.insert(self.app_table("desktop_app_users"),
                 ["login_id", "login_passwd", "user_name", "card_id", "login_forbidden",
                  "privileges", "last_login_time", "last_login_client"], rows)

    def write_logins(self):
        path = self.args.logins
        if not path:
            print("generate.py: no --logins file given; the demo passwords and cards are not kept",
                  file=sys.stderr)
            return
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write("# Korvane demo logins (login, password, card, name)\n")
            for login, password, card, name, forbidden in self.logins:
                f.write("%-10s %-14s %-12s %s%s\n" % (login, password, card or "-", name,
                                                     " (禁止登录)" if forbidden else ""))

    # -- all -----------------------------------------------------------------
    def run(self, out):
        w = SqlWriter(out)
        w.line("-- Korvane demo data: seed %d, %d cards, date %s"
               % (self.args.seed, self.args.cards, self.date.isoformat()))
        w.line("SET NAMES utf8mb4;")
        w.line("SET SESSION sql_mode = REPLACE(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '');")
        w.line("SET SESSION foreign_key_checks = 0, unique_checks = 0;")
        for table in ("attendance_detail", "attendance_master", "desktop_app_users", "machines",
                      "db_dict", "bf_plan_from_erp", "printed_lt_plan", "op_log"):
            w.line("DELETE FROM %s;" % self.app_table(table))
        # The shifts are db/init's (write_site_init); the other classes are the demo's.
        w.line("DELETE FROM %s WHERE param_class <> '出勤班次';" % self.app_table("sys_params"))
        for table in ("ct_plan_detail", "ct_plan", "ct_technology", "ct_machine", "ct_config"):
            w.line("DELETE FROM %s;" % self.erp_table(table))
        self.build_machines(w)
        self.write_dictionary(w)
        self.build_cards(w)
        self.build_plans(w)
        self.write_reference(w)
        self.write_site_init(w)
        self.write_attendance(w)
        self.write_users(w)
        w.line("SET SESSION foreign_key_checks = 1, unique_checks = 1;")
        self.write_logins()


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cards", type=int, default=3000, help="number of tech cards (>= 100)")
    parser.add_argument("--date", type=dt.date.fromisoformat, default=dt.date.today(),
                        help="the day the plans are made around (default: today)")
    parser.add_argument("--seed", type=int, default=20200425)
    parser.add_argument("--app-db", default="qtx_work")
    parser.add_argument("--erp-db", default="newcrm")
    parser.add_argument("--logins", help="file that receives the demo logins, passwords and cards")
    args = parser.parse_args(argv)
    if args.cards < 100:
        parser.error("--cards must be at least 100")
    for name in (args.app_db, args.erp_db):
        if not name.replace("_", "").isalnum() or not name.isascii():
            parser.error("database names must be plain identifiers: %r" % name)
    return args


def main(argv=None):
    args = parse_args(argv)
    out = open(sys.stdout.fileno(), "w", encoding="utf-8", buffering=1 << 20, closefd=False)
    Generator(args).run(out)
    out.flush()


if __name__ == "__main__":
    main()
