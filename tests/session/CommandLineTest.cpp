// The command line of the built program: exit codes, --port over KVC410_PORT, and what
// --check-port says about a missing device and a device the user may not open.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/SingleInstance.h"

namespace {

struct Outcome {
    int code;
    QString out;
};

Outcome RunProgram(const QStringList& arguments, const QString& portVariable,
                   const QString& lockFolder, const QStringList& prefix = {}) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("KVC410_LOCK_DIR", lockFolder);
    if (portVariable.isEmpty()) {
        env.remove("KVC410_PORT");
    } else {
        env.insert("KVC410_PORT", portVariable);
    }
    program.setProcessEnvironment(env);
    if (prefix.isEmpty()) {
        program.start(KVC410_BINARY, arguments);
    } else {
        program.start(prefix.front(), prefix.mid(1) + QStringList{KVC410_BINARY} + arguments);
    }
    if (!program.waitForFinished(20000)) {
        return {-1, "did not finish"};
    }
    return {
        program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2,
        QString::fromLocal8Bit(program.readAllStandardOutput() + program.readAllStandardError())};
}

}  // namespace

TEST(CommandLine, OptionsAndExitCodes) {
    QTemporaryDir locks;
    QFile::setPermissions(locks.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther);
    // /dev/shm: a writable folder under /dev, where the program takes devices from.
    const QString missing = "/dev/shm/kvc410-test-parport-missing";
    struct Case {
        QStringList arguments;
        QString variable;
        int code;
        QString says;
    };
    const Case cases[] = {
        {{"--version"}, "", 0, "KVC410 1.0.0\n"},
        {{"--help"}, "", 0, "KVC410_PORT_TRACE"},
        {{"--help"}, "", 0, "3  --check-port, charge: the port cannot be driven"},
        {{"--help"}, "", 0, "6  charge: stopped (Ctrl+C, SIGTERM)"},
        {{"--bogus"}, "", 2, "unknown option \"--bogus\""},
        {{"--port"}, "", 2, "--port needs a value"},
        {{"--check-port", "sim"}, missing, 0, "the simulated charger box, as asked"},
        // A value not understood is a command line not understood; so is a bad variable, said on
        // standard error where there is no display.
        {{"--check-port", "io:nonsense"}, "", 2, "--check-port: \"io:nonsense\" is not understood"},
        {{"--check-port", "lpt1"}, "", 2, "--check-port: \"lpt1\" is not understood"},
        {{"--port", "bogus"}, "", 2, "--port: \"bogus\" is not understood"},
        {{"--port", "sim:bogus=1"}, "", 2, "--port: the simulated charger does not understand"},
        {{}, "bogus", 1, "KVC410_PORT=\"bogus\" is not understood"},
        {{}, "sim", 1, "there is no display"},
        // The value or --port wins over the variable.
        {{"--check-port"}, missing, 3, missing + " does not exist"},
        {{"--check-port", missing}, "sim", 3, missing + " does not exist"},
        {{"--port", "sim", "--check-port"}, missing, 0, "as asked"},
        {{"--port", missing, "--check-port"}, "sim", 3, "Remedy: "},
        // The broker to publish to: a password is never taken on the command line.
        {{"charge", "--mqtt", ""}, "sim", 2, "--mqtt takes the broker's URL"},
        {{"charge", "--mqtt", "mqtt://ann:secret@host"}, "sim", 2, "readable only by you"},
        {{"charge", "--mqtt", "http://host"}, "sim", 2, "mqtt://host[:port][/prefix]"},
        {{"charge", "--mqtt", "mqtt://host:70000"}, "sim", 2, "from 1 to 65535"},
        {{"charge", "--mqtt", "mqtt://host/a/#"}, "sim", 2, "may not hold + or #"},
        {{"charge", "--mqtt", "mqtt://host?ca=/x"}, "sim", 2, "ca=FILE, with mqtts://"},
    };
    for (const Case& c : cases) {
        const Outcome o = RunProgram(c.arguments, c.variable, locks.path());
        EXPECT_EQ(o.code, c.code) << c.arguments.join(' ').toStdString() << "\n"
                                  << o.out.toStdString();
        EXPECT_TRUE(o.out.contains(c.says)) << c.arguments.join(' ').toStdString() << "\n"
                                            << o.out.toStdString();
    }
    // A password file that others may read, or none, starts nothing.
    const QString readable = locks.filePath("password");
    QFile file(readable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("secret\n");
    file.close();
    for (const QString& place : {readable, locks.filePath("none")}) {
        const Outcome o = RunProgram({"charge", "--mqtt", "mqtt://ann@127.0.0.1:1"}, "sim",
                                     locks.path(), {"env", "KVC410_MQTT_PASSWORD_FILE=" + place});
        EXPECT_EQ(o.code, 1) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains("the password file " + place)) << o.out.toStdString();
    }
    // Output that cannot be written is no success.
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"packs"}}) {
        QProcess program;
        program.setStandardOutputFile("/dev/full");
        program.start(KVC410_BINARY, arguments);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitCode(), 8) << arguments.join(' ').toStdString();
        EXPECT_TRUE(program.readAllStandardError().contains("standard output could not be"));
    }
}

TEST(CommandLine, CheckPortExplainsADeviceTheUserMayNotOpen) {
    QTemporaryDir locks;
    QFile::setPermissions(locks.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString node = QString("/dev/shm/kvc410-test-parport-%1").arg(getpid());
    QFile file(node);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList prefix;
    if (geteuid() == 0) {
        // Root may open anything: the check runs as nobody, on a node of the group lp (or of
        // root's group where there is no lp).
        ASSERT_EQ(chmod(node.toLocal8Bit().constData(), 0660), 0);
        if (chown(node.toLocal8Bit().constData(), 0, 7) != 0) {
            GTEST_SKIP() << "cannot give the test device a group";
        }
        if (QProcess::execute(
                "setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "true"}) != 0) {
            GTEST_SKIP() << "setpriv cannot run a program as nobody here";
        }
        prefix = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    } else {
        ASSERT_EQ(chmod(node.toLocal8Bit().constData(), 0), 0);
    }
    const Outcome o = RunProgram({"--check-port", node}, "", locks.path(), prefix);
    QFile::remove(node);
    EXPECT_EQ(o.code, 3) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("Problem: you may not open " + node)) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("Remedy: ")) << o.out.toStdString();
    if (geteuid() == 0) {
        EXPECT_TRUE(o.out.contains("and you are not in it")) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains("sudo adduser $USER")) << o.out.toStdString();
    }
}

TEST(CommandLine, CheckPortLeavesAPortAnotherKVC410DrivesAlone) {
    QTemporaryDir locks;
    const std::string device = "/dev/shm/kvc410-test-parport-in-use";
    std::string why;
    ASSERT_EQ(AcquirePortLock(PortLockName(device.c_str()), locks.path().toStdString(), why),
              PortLock::Taken)
        << why;
    const Outcome o =
        RunProgram({"--check-port", QString::fromStdString(device)}, "", locks.path());
    EXPECT_EQ(o.code, 3) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("another KVC410 is driving this port")) << o.out.toStdString();
    // The device itself is not looked at while a charge may run on it.
    EXPECT_FALSE(o.out.contains("does not exist")) << o.out.toStdString();
}

TEST(CommandLine, PacksAndAPackAreShownWithoutADisplayAndNothingIsWritten) {
    QTemporaryDir config;
    QDir().mkpath(config.path() + "/Quillmark");
    const QString ini = config.path() + "/Quillmark/KVC410.ini";
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Packs]\n0=Sub-C\n2=AA Pack\n2j=0987001234.5020510140703032003099100006\n");
    }
    QFile stored(ini);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();
    struct Case {
        QStringList arguments;
        int code;
        QString says;
    };
    const Case cases[] = {
        {{"packs"},
         0,
         "AA Pack: 6 charges; last 03/03/2003 14:07, 1234.5 mAh in 02:05:10, peak 9.87 V\n"
         "Sub-C: no charge recorded\n"},
        {{"packs", "--format", "json"}, 0, "\"averageCurrent\": \"0.59\""},
        {{"packs", "--format=json"}, 0, "\"lastCharge\": null"},
        {{"pack", "AA Pack"}, 0, "Peak Voltage (Volts): 9.87\nmAH: 1234.5\n"},
        {{"pack", "AA Pack", "--format", "json"}, 0, "\"previousPeak\": \"9.91\""},
        {{"pack", "Nope"}, 1, "there is no pack \"Nope\""},
        {{"pack"}, 2, "pack needs the name of a pack"},
        {{"packs", "--format", "xml"}, 2, "--format takes text or json"},
    };
    for (const Case& c : cases) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(name);
        }
        env.insert("XDG_CONFIG_HOME", config.path());
        program.setProcessEnvironment(env);
        program.start(KVC410_BINARY, c.arguments);
        ASSERT_TRUE(program.waitForFinished(20000));
        const QString out =
            QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), c.code) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(out.contains(c.says)) << c.arguments.join(' ').toStdString() << "\n"
                                          << out.toStdString();
    }
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), before);
}
