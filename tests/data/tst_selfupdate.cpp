// The self-update's data side on a real application database: version
// rules, the chunked upload, a signed download that arrives intact, and a
// table of bad uploads, each refused before anything reaches the program
// file.
#include <zip.h>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "core/appconfig.h"
#include "core/identity.h"
#include "core/runlog.h"
#include "core/version.h"
#include "data/dm.h"
#include "data/programarchive.h"
#include "data/programstore.h"
#include "data/schemaversion.h"
#include "data/selfupdate.h"
#include "data/updatekeys.h"
#include "data/updatemanifest.h"
#include "data/updaterefusal.h"
#include "support/apptest.h"
#include "support/testdatabase.h"

namespace {

// Versions are compared as text by IsNewerVersion; NewerVersion is the stored program's version in
// most cases and RunningVersion the terminal's.
const QString RunningVersion = QStringLiteral("2026-01-01 08:00:00");
const QString NewerVersion = QStringLiteral("2026-02-01 08:00:00");

// Seed 42 gives the same bytes on every run, and random bytes barely compress, so the zipped
// program keeps about its size.
QByteArray randomBytes(qsizetype size) {
  QByteArray bytes(size, '\0');
  QRandomGenerator generator(42);
  for (char &c : bytes) c = char(generator.bounded(256));
  return bytes;
}

// A missing or unreadable file reads as empty, so a comparison against it fails instead of
// throwing.
QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open records a failure through QVERIFY; Truncate makes a rewrite replace any longer
// earlier content.
void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// A zip with one stored entry (name, bytes), built in memory.
QByteArray makeZip(const QString &dir, const QByteArray &entryName, const QByteArray &bytes) {
  const QString path = dir + QStringLiteral("/fixture.zip");
  QFile::remove(path);
  int error = 0;
  zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE, &error);
  zip_source_t *source =
      zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
  const zip_int64_t index = zip_file_add(archive, entryName.constData(), source, ZIP_FL_ENC_UTF_8);
  zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
  zip_close(archive);
  return readFile(path);
}

// The entry's uncompressed size as both headers declare it, rewritten.
QByteArray declareSize(QByteArray zip, quint32 size) {
  // Writes size little-endian into the four bytes at offset 22 after the first local header
  // signature and at offset 24 after the first central directory signature, the uncompressed-size
  // fields of the ZIP format. 600 MiB is 629145600, written as 00 00 80 25.
  auto patch = [&zip, size](const QByteArray &signature, int offset) {
    const qsizetype at = zip.indexOf(signature);
    QVERIFY(at >= 0);
    for (int i = 0; i < 4; ++i) zip[at + offset + i] = char((size >> (8 * i)) & 0xFF);
  };
  patch(QByteArray("PK\x03\x04", 4), 22);
  patch(QByteArray("PK\x01\x02", 4), 24);
  return zip;
}

struct TKeyPair {
  QByteArray secret;
  QByteArray publicKey;
};

// The directory is emptied first because GenerateUpdateKeyFiles refuses to write when either key
// file exists. The secret is read back from its file, and the public key is parsed from the hex
// the generator returns.
TKeyPair newKeys(const QString &dir) {
  QDir(dir).removeRecursively();
  const QString publicHex = GenerateUpdateKeyFiles(dir);
  return {LoadUpdateSecretKey(dir + QLatin1Char('/') + UpdateSecretKeyFileName),
          ParseUpdatePublicKey(publicHex)};
}

// What an uploader puts into the database: the archive's chunks and a
// manifest signed with some key; each field can be spoiled by a case.
struct TUpload {
  // Bytes stored as chunks; the manifest must describe exactly these bytes so that only the
  // intended flaw remains.
  QByteArray archive;
  TUpdateManifest manifest;
  // The key that signs the manifest text in store().
  QByteArray secretKey;
};

// Describes archive as this build would: application name and target, the given version, the byte
// count and the hex SHA-256. Any change to the bytes therefore needs a new manifest.
TUpdateManifest manifestFor(const QByteArray &archive, const QString &version) {
  TUpdateManifest m;
  m.application = ApplicationName;
  m.target = QString::fromLatin1(BuildTarget);
  m.version = version;
  m.archiveSize = archive.size();
  m.sha256Hex = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
  return m;
}

// Writes the archive to upload.zip and passes it, with the manifest text and its signature,
// straight to TProgramStore. What reaches the table is only what the case spoiled, and the refusal
// checked afterwards is the terminal's.
void store(const TUpload &upload, const QString &dir) {
  const QString path = dir + QStringLiteral("/upload.zip");
  writeFile(path, upload.archive);
  const QByteArray text = upload.manifest.ToText();
  TProgramStore(ApplicationName, QString::fromLatin1(BuildTarget))
      .Upload(path, {upload.manifest.version, text, SignUpdate(text, upload.secretKey)}, {});
}

}  // namespace

// Lets a QTest data column hold the spoiling function.
Q_DECLARE_METATYPE(std::function<void(TUpload &)>)

class TestSelfUpdate : public QObject {
  Q_OBJECT
 private:
  // Holds both key pairs, the staged and terminal programs and the archives, and is removed along
  // with the test object.
  QTemporaryDir m_dir;
  // The pair the terminal trusts; m_otherKeys signs uploads the terminal must refuse.
  TKeyPair m_keys;
  TKeyPair m_otherKeys;
  QByteArray m_program;     // the uploaded program's bytes
  QByteArray m_oldProgram;  // the terminal's running program

  QString terminalProgram() const { return m_dir.filePath(QStringLiteral("terminal/korvane")); }
  // A terminal running RunningVersion that trusts only m_keys.publicKey. Each call builds a fresh
  // object, so nothing held in memory carries over between checks.
  TSelfUpdate terminal() const {
    return TSelfUpdate(terminalProgram(), RunningVersion, m_keys.publicKey);
  }

  // The administrator's program file, holding the uploaded program's bytes.
  QString stagedProgram() const {
    // Rewritten on each call, so a case that replaced the file's bytes gets the uploaded program
    // back.
    const QString stage = m_dir.filePath(QStringLiteral("stage"));
    QDir().mkpath(stage);
    writeFile(stage + QStringLiteral("/korvane"), m_program);
    return stage + QStringLiteral("/korvane");
  }

  // The program zipped as the upload zips it.
  QByteArray programArchive() const {
    // Overwrites the program file and program.zip in m_dir on each call.
    const QString program = m_dir.filePath(QStringLiteral("korvane"));
    writeFile(program, m_program);
    ZipProgramFile(program, m_dir.filePath(QStringLiteral("program.zip")));
    return readFile(m_dir.filePath(QStringLiteral("program.zip")));
  }

  // A refusal must leave no trace but its record. Both the message and the run log carry reason,
  // the running program keeps its old bytes, neither the download archive nor the new program
  // exists, and the program is not offered again until init clears UPDATE_REFUSED_VERSION.
  void expectRefused(const QString &reason) {
    TSelfUpdate update = terminal();
    try {
      // DownloadProgram returning at all fails the check; only EUpdateRefused is caught, and any
      // other exception escapes.
      update.DownloadProgram({});
      QFAIL("the download was accepted");
    } catch (const EUpdateRefused &refusal) {
      QVERIFY2(refusal.Message().contains(reason), qPrintable(refusal.Message()));
    }
    QCOMPARE(readFile(terminalProgram()), m_oldProgram);
    QVERIFY(!QFile::exists(update.Paths().newProgram));
    QVERIFY(!QFile::exists(update.Paths().downloadArchive));
    QVERIFY(RunLogLines().join('\n').contains(reason));
    // Remembered: the next check stays quiet about this program.
    QVERIFY(!update.UpdateOffered());
  }

 private slots:
  // The keys are made once and reused by every case.
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
    m_keys = newKeys(m_dir.filePath(QStringLiteral("keys")));
    m_otherKeys = newKeys(m_dir.filePath(QStringLiteral("other-keys")));
    // Incompressible, so the archive spans several chunks.
    m_program = randomBytes(3 * ProgramChunkSize + 100);
    m_oldProgram = QByteArrayLiteral("the running program");
    QDir().mkpath(m_dir.filePath(QStringLiteral("terminal")));
  }

  // Each case starts with a fresh run log, the old program back in place and no remembered
  // refusal, so a refusal in one case cannot silence the next.
  void init() {
    StartRunLog();
    writeFile(terminalProgram(), m_oldProgram);
    AppConfig().SetValue(QStringLiteral("UPDATE_REFUSED_VERSION"), QString());
  }
  void cleanup() { StopRunLog(); }

  // A stored version must be strictly later than the running one; equal, older and empty all give
  // false.
  void versionRules_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("running");
    QTest::addColumn<bool>("newer");
    QTest::newRow("equal") << RunningVersion << RunningVersion << false;
    QTest::newRow("older") << "2025-12-31 23:59:59" << RunningVersion << false;
    QTest::newRow("empty") << "" << RunningVersion << false;
    QTest::newRow("a second later") << "2026-01-01 08:00:01" << RunningVersion << true;
    // A DEBUG suffix on both sides does not stop the comparison.
    QTest::newRow("debug builds compare alike") << "2026-02-01 08:00:00 DEBUG"
                                                << "2026-01-01 08:00:00 DEBUG" << true;
  }
  void versionRules() {
    QFETCH(QString, stored);
    QFETCH(QString, running);
    // QTEST compares the call's result with the row's "newer" column.
    QTEST(IsNewerVersion(stored, running), "newer");
  }

  // The manifest text must be exactly what ToText writes: CRLF line ends, an unknown key or a size
  // with a leading zero each make Parse fail. "zip" is three bytes, hence "size=3".
  void manifestIsStrict() {
    const TUpdateManifest m = manifestFor("zip", NewerVersion);
    const QByteArray text = m.ToText();
    QVERIFY(text.startsWith("application=Korvane软件\ntarget="));
    QCOMPARE(TUpdateManifest::Parse(text)->version, NewerVersion);
    QVERIFY(!TUpdateManifest::Parse(QByteArray(text).replace('\n', "\r\n")));
    QVERIFY(!TUpdateManifest::Parse(text + "extra=1\n"));
    QVERIFY(!TUpdateManifest::Parse(QByteArray(text).replace("size=3", "size=03")));
  }

  // Uses the key file that newKeys wrote in initTestCase. Adding group read makes
  // LoadUpdateSecretKey throw EUpdateKeyError, and restoring owner-only permissions gives back the
  // same bytes.
  void secretKeyFileMustBePrivate() {
    const QString path = m_dir.filePath(QStringLiteral("keys/") + UpdateSecretKeyFileName);
    QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    QVERIFY_THROWS_EXCEPTION(EUpdateKeyError, LoadUpdateSecretKey(path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(LoadUpdateSecretKey(path), m_keys.secret);
  }

  // A file of exactly two chunks gives parts 0 and 1 of 65535 bytes each and no empty third row.
  // Progress is reported once per chunk as a percentage (50, 100), and the manifest is kept on one
  // row only.
  void exactChunkMultipleGivesNoEmptyChunk() {
    TestDatabase db;
    const QString path = m_dir.filePath(QStringLiteral("two-chunks.zip"));
    writeFile(path, randomBytes(2 * ProgramChunkSize));
    QList<int> progress;
    TProgramStore(ApplicationName, QStringLiteral("LINUX64"))
        .Upload(path, {NewerVersion, "m", "s"}, [&progress](int p) { progress << p; });
    QCOMPARE(db.QueryApp(QStringLiteral(
                 "select group_concat(concat(part_no, ':', length(file_data)) order by part_no)"
                 " from desktop_app_files")),
             QStringLiteral("0:65535,1:65535"));
    QCOMPARE(progress, (QList<int>{50, 100}));
    QCOMPARE(db.QueryApp(QStringLiteral(
                 "select count(*) from desktop_app_files where manifest is not null")),
             QStringLiteral("1"));
  }

  // A full round trip: the administrator uploads through UploadProgram with the secret and no
  // public key, then the terminal downloads and unpacks it.
  void signedUploadIsInstalledIntact() {
    TestDatabase db;
    const QString stage = m_dir.filePath(QStringLiteral("stage"));
    QDir().mkpath(stage);
    writeFile(stage + QStringLiteral("/korvane"), m_program);
    TSelfUpdate(stage + QStringLiteral("/korvane"), NewerVersion, {})
        .UploadProgram(m_keys.secret, {});
    // The upload's own archive beside the staged program is removed once the program is stored.
    QVERIFY(!QFile::exists(stage + QStringLiteral("/korvane.zip")));

    TSelfUpdate update = terminal();
    QCOMPARE(update.Store().ServerAppVersion(), NewerVersion);
    QVERIFY(update.UpdateOffered());
    QList<int> progress;
    const QString path = update.DownloadProgram([&progress](int p) { progress << p; });
    // The new program lands beside the running one with ".newer" appended and is executable by
    // others, while the running file keeps its bytes.
    QCOMPARE(path, m_dir.filePath(QStringLiteral("terminal/korvane.newer")));
    QCOMPARE(readFile(path), m_program);
    QCOMPARE(QFileInfo(path).permissions() & QFileDevice::ExeOther, QFileDevice::ExeOther);
    QCOMPARE(progress.last(), 100);
    QVERIFY(!QFile::exists(update.Paths().downloadArchive));
    QCOMPARE(readFile(terminalProgram()), m_oldProgram);
  }

  // Each row either spoils the upload before it is stored or runs SQL on the stored rows
  // afterwards, and names a part of the refusal message the terminal must give.
  void badUploadsAreRefused_data() {
    QTest::addColumn<std::function<void(TUpload &)>>("spoil");
    QTest::addColumn<QString>("afterUpload");  // SQL run on the stored rows
    QTest::addColumn<QString>("reason");
    using Spoil = std::function<void(TUpload &)>;
    const Spoil none = [](TUpload &) {};
    const QString dir = m_dir.path();
    const QByteArray program = m_program;
    // A correctly signed manifest over spoiled archive bytes.
    auto archiveOf = [](QByteArray bytes) {
      return Spoil([bytes](TUpload &u) {
        u.archive = bytes;
        u.manifest = manifestFor(bytes, u.manifest.version);
      });
    };
    // INSERT at position 100 with length 1 replaces the 100th byte of chunk 1 with that byte XOR
    // 1. The length stays the same, so only the SHA-256 check can catch it.
    QTest::newRow("flipped byte in a chunk")
        << none
        << "update desktop_app_files set file_data = insert(file_data, 100, 1,"
           " char(ascii(substring(file_data, 100, 1)) ^ 1)) where part_no = 1"
        << "SHA-256";
    // Chunks 0, 2 and 3 remain, leaving a gap in the part numbers.
    QTest::newRow("missing chunk") << none << "delete from desktop_app_files where part_no = 1"
                                   << "不连续";
    // Hash and signature match the half archive, so the refusal comes from opening the zip.
    QTest::newRow("truncated archive") << Spoil([](TUpload &u) {
      u.archive.truncate(u.archive.size() / 2);
      u.manifest = manifestFor(u.archive, u.manifest.version);
    }) << ""
                                       << "压缩包无法打开";
    // A signature made with m_otherKeys' secret does not verify under the terminal's public key.
    QTest::newRow("wrong key") << Spoil([this](TUpload &u) { u.secretKey = m_otherKeys.secret; })
                               << ""
                               << "签名无效";
    // Nulls the signature on every stored row.
    QTest::newRow("missing signature") << none << "update desktop_app_files set signature = null"
                                       << "缺少签名";
    // Correctly signed, but older than RunningVersion.
    QTest::newRow("older version signed correctly")
        << Spoil([](TUpload &u) { u.manifest.version = QStringLiteral("2025-06-01 08:00:00"); })
        << ""
        << "版本不比当前版本新";
    QTest::newRow("other target") << Spoil([](TUpload &u) {
      u.manifest.target = QStringLiteral("WIN64");
    }) << ""
                                  << "目标系统不符";
    // The app_ver column is raised after upload while the signed manifest keeps NewerVersion; the
    // two must agree.
    QTest::newRow("stored version differs from the manifest")
        << none << "update desktop_app_files set app_ver = '2099-01-01 00:00:00'"
        << "版本号与清单不符";
    // Entry names that climb out of the target folder, or that are absolute, are refused.
    QTest::newRow("entry named ../x") << archiveOf(makeZip(dir, "../x", program)) << ""
                                      << "文件名不安全";
    QTest::newRow("absolute entry name") << archiveOf(makeZip(dir, "/tmp/x", program)) << ""
                                         << "文件名不安全";
    // The entry really holds five bytes; only its declared size is 600 MiB, so the refusal rests
    // on the header alone.
    QTest::newRow("entry declaring 600 MiB")
        << archiveOf(declareSize(makeZip(dir, "korvane", "small"), 600u * 1024 * 1024)) << ""
        << "过大";
  }

  // Builds a valid upload of the program signed with m_keys, lets the row spoil it, stores it in a
  // fresh database and expects the terminal to refuse it.
  void badUploadsAreRefused() {
    QFETCH(std::function<void(TUpload &)>, spoil);
    QFETCH(QString, afterUpload);
    QFETCH(QString, reason);
    TestDatabase db;
    TUpload upload{programArchive(), {}, m_keys.secret};
    upload.manifest = manifestFor(upload.archive, NewerVersion);
    spoil(upload);
    store(upload, m_dir.path());
    if (!afterUpload.isEmpty()) db.ExecApp(afterUpload);
    expectRefused(reason);
  }

  // The refusal is remembered for the stored program; storing a later, correctly signed version
  // makes the terminal offer it again.
  void refusalIsForgottenWhenAnotherProgramIsStored() {
    TestDatabase db;
    TUpload upload{programArchive(), {}, m_otherKeys.secret};
    upload.manifest = manifestFor(upload.archive, NewerVersion);
    store(upload, m_dir.path());
    expectRefused(QStringLiteral("签名无效"));
    upload.secretKey = m_keys.secret;
    upload.manifest.version = QStringLiteral("2026-03-01 08:00:00");
    store(upload, m_dir.path());
    QVERIFY(terminal().UpdateOffered());
  }

  // The administrator fixes a refused upload by storing the same program
  // again, signed right: the terminal must try it, not stay quiet.
  void resignedProgramIsTriedAgain_data() {
    // Rows: a first upload signed with the wrong key, or signed correctly and then stripped of its
    // signature, each giving the named refusal.
    QTest::addColumn<QString>("afterFirstUpload");
    QTest::addColumn<QByteArray>("firstKey");
    QTest::addColumn<QString>("reason");
    QTest::newRow("wrong key") << "" << m_otherKeys.secret << "签名无效";
    QTest::newRow("no signature") << "update desktop_app_files set signature = null"
                                  << m_keys.secret << "缺少签名";
  }
  void resignedProgramIsTriedAgain() {
    QFETCH(QString, afterFirstUpload);
    QFETCH(QByteArray, firstKey);
    QFETCH(QString, reason);
    TestDatabase db;
    // The administrator's side needs no public key and uploads NewerVersion both times, so the
    // second upload is the same program at the same version.
    TSelfUpdate admin(stagedProgram(), NewerVersion, {});
    admin.UploadProgram(firstKey, {});
    if (!afterFirstUpload.isEmpty()) db.ExecApp(afterFirstUpload);
    expectRefused(reason);

    // Signing again at an equal version is allowed for the same program, as uploadRefusals also
    // checks.
    admin.UploadProgram(m_keys.secret, {});
    TSelfUpdate update = terminal();
    QVERIFY(update.UpdateOffered());
    QCOMPARE(readFile(update.DownloadProgram({})), m_program);
  }

  // What the upload refuses before it stores anything; the stored program
  // (NewerVersion, signed right) stays as it was.
  void uploadRefusals_data() {
    // Rows give the version to upload, the program bytes, whether to sign with m_otherKeys, and
    // the expected refusal text.
    QTest::addColumn<QString>("version");
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<QString>("message");  // empty: accepted
    const QString older = QStringLiteral("2026-01-15 08:00:00");
    const QString newer = QStringLiteral("2026-03-01 08:00:00");
    // %1 is the version being uploaded, %2 the stored one.
    const QString notNewer = QStringLiteral("要上传的版本 %1 不比数据库中的版本 %2 新");
    // The administrator's TSelfUpdate holds m_keys.publicKey, so a secret from the other pair is
    // refused before anything is stored.
    QTest::newRow("signed with a key this computer's public key rejects")
        << newer << m_program << true << "签名私钥与本机配置的升级公钥不符";
    QTest::newRow("older version") << older << m_program << false
                                   << notNewer.arg(older, NewerVersion);
    // At an equal version, only the stored program itself may be uploaded again.
    QTest::newRow("equal version, another program")
        << NewerVersion << QByteArray("another program") << false
        << notNewer.arg(NewerVersion, NewerVersion);
    QTest::newRow("equal version, the stored program signed again")
        << NewerVersion << m_program << false << "";
    QTest::newRow("newer version") << newer << m_program << false << "";
  }
  // Stores NewerVersion correctly first, then records each stored version with the SHA-256 of its
  // joined chunks, so a refused upload can be shown to change nothing.
  void uploadRefusals() {
    QFETCH(QString, version);
    QFETCH(QByteArray, program);
    QFETCH(bool, otherKey);
    QFETCH(QString, message);
    TestDatabase db;
    const QString path = stagedProgram();
    TSelfUpdate(path, NewerVersion, m_keys.publicKey).UploadProgram(m_keys.secret, {});
    const QString storedRows = QStringLiteral(
        "select concat(app_ver, ':', sha2(group_concat(file_data order by part_no separator ''),"
        " 256)) from desktop_app_files group by app_ver");
    const QString before = db.QueryApp(storedRows);

    // The same file stays untouched: its time is part of the archive.
    if (program != m_program) writeFile(path, program);
    TSelfUpdate admin(path, version, m_keys.publicKey);
    const QByteArray key = otherKey ? m_otherKeys.secret : m_keys.secret;
    if (message.isEmpty()) {
      admin.UploadProgram(key, {});
      // An accepted upload replaces the stored version.
      QCOMPARE(admin.Store().ServerAppVersion(), version);
      return;
    }
    try {
      admin.UploadProgram(key, {});
      QFAIL("the upload was accepted");
    } catch (const EUploadRefused &refusal) {
      QVERIFY2(refusal.Message().contains(message), qPrintable(refusal.Message()));
    }
    QCOMPARE(db.QueryApp(storedRows), before);
    // A refused upload also removes its own archive.
    QVERIFY(!QFile::exists(admin.Paths().uploadArchive));
  }

  // A pair is written whole or not at all: never a new secret beside a
  // public key that belongs to another.
  void keygenWritesNoFileWhenEitherExists_data() {
    QTest::addColumn<QString>("existing");
    QTest::newRow("public key file") << UpdatePublicKeyFileName;
    QTest::newRow("secret key file") << UpdateSecretKeyFileName;
  }
  // Whichever file of the pair exists, generation throws and leaves that file as the only one,
  // with its old content.
  void keygenWritesNoFileWhenEitherExists() {
    QFETCH(QString, existing);
    QTemporaryDir dir;
    writeFile(dir.filePath(existing), "old\n");
    QVERIFY_THROWS_EXCEPTION(EUpdateKeyError, GenerateUpdateKeyFiles(dir.path()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{existing});
    QCOMPARE(readFile(dir.filePath(existing)), QByteArray("old\n"));
  }

  // A program that needs a newer database than the one it meets: its
  // upload is refused, and a terminal leaves a stored one alone without
  // remembering it as refused, so it is taken after the upgrade.
  void programNeedingANewerDatabase() {
    TestDatabase db;
    const int current = ProgramSchemaVersion();
    const QString path = stagedProgram();
    try {
      // The fourth argument is the schema version the program needs; one above the database's is
      // refused before anything is stored.
      TSelfUpdate(path, NewerVersion, m_keys.publicKey, current + 1)
          .UploadProgram(m_keys.secret, {});
      QFAIL("the upload was accepted");
    } catch (const EUploadRefused &refusal) {
      QCOMPARE(refusal.Message(),
               QStringLiteral("请先升级数据库：程序需要数据库版本 %1，数据库现为版本 %2"
                              "（korvane-cli db-upgrade）")
                   .arg(current + 1)
                   .arg(current));
    }
    QCOMPARE(db.QueryApp(QStringLiteral("select count(*) from desktop_app_files")),
             QStringLiteral("0"));

    // Needing exactly the current version is accepted, and the need is stored on part 0 only; with
    // current at 40 the rows read "0:40,1:-,2:-,3:-".
    TSelfUpdate(path, NewerVersion, m_keys.publicKey, current).UploadProgram(m_keys.secret, {});
    QCOMPARE(db.QueryApp(QStringLiteral("select group_concat(concat(part_no, ':', "
                                        "ifnull(needed_schema, '-')) order by part_no)"
                                        " from desktop_app_files")),
             QStringLiteral("0:%1,1:-,2:-,3:-").arg(current));

    // The database one file behind what the stored program needs, as seen
    // by a terminal of the version before.
    const QString hideLast = QStringLiteral(
        "update schema_files set file_no = file_no + %1 where file_no = %2");
    // Moving the last file's row 1000 numbers up breaks the unbroken run of recorded files, so the
    // database reports current − 1: with current 40, file 40 becomes 1040 and the version reads
    // 39.
    db.ExecApp(hideLast.arg(1000).arg(current));
    // A terminal that itself needs only current − 1, meeting a stored program that needs current.
    TSelfUpdate older(terminalProgram(), RunningVersion, m_keys.publicKey, current - 1);
    QVERIFY(!older.UpdateOffered());
    const QString heldBack =
        QStringLiteral("新版本 %1 需要数据库版本 %2，数据库现为版本 %3，请管理员先升级数据库")
            .arg(NewerVersion)
            .arg(current)
            .arg(current - 1);
    QCOMPARE(older.HeldBackText(), heldBack);
    // DownloadProgram must throw, but not EUpdateRefused. That handler comes first, so a held-back
    // program is told apart from one refused for good, which would be remembered.
    try {
      older.DownloadProgram({});
      QFAIL("the download went on");
    } catch (const EUpdateRefused &) {
      QFAIL("a program waiting for the database was refused for good");
    } catch (const EKorvaneError &error) {
      QCOMPARE(error.Message(), heldBack);
    }
    QVERIFY(!QFile::exists(older.Paths().newProgram));

    // Moving the row back restores the version to current, and the same terminal object then
    // offers the program with no held-back text.
    db.ExecApp(hideLast.arg(-1000).arg(current + 1000));
    QVERIFY(older.UpdateOffered());
    QVERIFY(older.HeldBackText().isEmpty());
  }

  // Without a public key, no program is offered and a download throws. This is not remembered as a
  // refusal: a terminal with the key still gets the offer.
  void noPublicKeyNeverOffers() {
    TestDatabase db;
    TUpload upload{programArchive(), {}, m_keys.secret};
    upload.manifest = manifestFor(upload.archive, NewerVersion);
    store(upload, m_dir.path());
    TSelfUpdate keyless(terminalProgram(), RunningVersion, {});
    QVERIFY(!keyless.UpdateOffered());
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, keyless.DownloadProgram({}));
    QVERIFY(terminal().UpdateOffered());  // not remembered as refused
  }
};

QTEST_GUILESS_MAIN(TestSelfUpdate)
#include "tst_selfupdate.moc"
