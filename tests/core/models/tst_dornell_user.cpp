/*
 * Checks what a DornellUser derives from its fields: the rights that follow from permission keys
 * and the admin flag, the first name and initials, and the copy made by copyWith. The rights are
 * gathered from the nine getters into one list of names, so a row states what is granted and, by
 * omission, what is not.
 */
#include "core/models/dornell_user.h"

#include <QtTest/QTest>

namespace {
// Getter results in a fixed order, so one table row can state them all.
const QStringList kGetters = {
    "avisos", "machines", "suggestions", "approvals", "genteGestao",
    "desligamento", "bloqueio", "analista", "equipe",
};

QStringList grantedBy(const DornellUser& u) {
    // Must keep the order of kGetters, because the loop pairs a value with its name by index. A
    // new right needs an entry at the same place in both; the loop runs to kGetters.size(), so a
    // shorter array would be read past its end.
    const bool values[] = {
        u.canAvisos(),      u.canMachines(),          u.canSuggestions(),
        u.canApprovals(),   u.canGenteGestao(),       u.canDesligamento(),
        u.canBloqueioTemporario(), u.canAnalista(),   u.canEquipe(),
    };
    QStringList out;
    for (qsizetype i = 0; i < kGetters.size(); ++i)
        if (values[i]) out << kGetters.at(i);
    return out;
}
}  // namespace

class TestDornellUser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rights_data() {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<QStringList>("granted");

        // Drops the last name, which is "equipe" only as long as it stays last in kGetters. The
        // admin flag grants the other eight rights, while this one needs its own key even for an
        // admin.
        const QStringList allButEquipe = kGetters.mid(0, kGetters.size() - 1);
        QTest::newRow("nothing") << QStringList{} << false << QStringList{};
        QTest::newRow("admin without keys") << QStringList{} << true << allButEquipe;
        QTest::newRow("admin with equipe") << QStringList{"equipe"} << true << kGetters;
        QTest::newRow("equipe only") << QStringList{"equipe"} << false << QStringList{"equipe"};
        // The two keys overlap without being equal: "desligamento" also opens genteGestao but not
        // bloqueio, while "gente-gestao" opens bloqueio but not desligamento.
        QTest::newRow("desligamento only")
            << QStringList{"desligamento"} << false << QStringList{"genteGestao", "desligamento"};
        QTest::newRow("gente-gestao only")
            << QStringList{"gente-gestao"} << false << QStringList{"genteGestao", "bloqueio"};
        QTest::newRow("plain keys")
            << QStringList{"avisos", "machines", "suggestions", "approvals", "analista"} << false
            << QStringList{"avisos", "machines", "suggestions", "approvals", "analista"};
        // Near misses: another case, a trailing blank, a shortened key and a lengthened one. None
        // may grant a right, nor may unknown keys.
        QTest::newRow("keys compared exactly")
            << QStringList{"Avisos", "machines ", "gente", "gente-gestao-x", "EQUIPE", "zarvo", "bot:x"} << false
            << QStringList{};
    }
    void rights() {
        QFETCH(QStringList, permissions);
        QFETCH(bool, isAdmin);
        QFETCH(QStringList, granted);
        const DornellUser u{"a@dornell.com", "Ana", "", permissions, isAdmin, false};
        QCOMPARE(grantedBy(u), granted);
    }

    void copyWithKeepsIdentity() {
        const DornellUser signedIn{"Ana.Souza@Dornell.com", "Ana Souza", "", {}, false, false};
        const DornellUser resolved = signedIn.copyWith("TI", true, {"zarvo", "avisos"}, true);
        const DornellUser expected{"Ana.Souza@Dornell.com", "Ana Souza", "TI", {"zarvo", "avisos"}, true, true};
        QCOMPARE(resolved, expected);
        // Without this, an operator== that ignored the changed fields would let the comparison
        // above pass.
        QVERIFY(!(resolved == signedIn));
        // The original is a value and stays untouched.
        QCOMPARE(signedIn.department, QString());
        QVERIFY(signedIn.permissions.isEmpty());
    }

    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("initials");

        QTest::newRow("two words") << "Ana Maria" << "a@x.com" << "Ana" << "AM";
        QTest::newRow("three words, lower case") << "ana maria souza" << "a@x.com" << "ana" << "AS";
        QTest::newRow("one word") << "carlos" << "c@x.com" << "carlos" << "C";
        // firstName cuts at the first space without trimming, so a leading blank leaves it empty.
        // The initials skip outer blanks and still find the b.
        QTest::newRow("one word within blanks") << "  bruno \t" << "b@x.com" << "" << "B";
        // The initials come from the first and the last word: "joão" and "silva" give JS, and "da"
        // is passed over.
        QTest::newRow("runs of blanks") << "joão   \t da  silva" << "j@x.com" << "joão" << "JS";
        // With no word in the name, the initial is the e-mail's first letter in upper case, Z
        // here. With no e-mail either, it is "?".
        QTest::newRow("empty name") << "" << "zeca@x.com" << "" << "Z";
        QTest::newRow("blank name") << "   " << "luiza@x.com" << "" << "L";
        QTest::newRow("empty name and e-mail") << "" << "" << "" << "?";
        QTest::newRow("accented") << "élida ávila" << "e@x.com" << "élida" << "ÉÁ";
        // Only a space ends the first name, so the tab stays inside it.
        QTest::newRow("tab is not the first space") << "Ana\tMaria Souza" << "a@x.com" << "Ana\tMaria" << "AS";
        // The first character takes two UTF-16 units in a QString. Initials made from a single
        // QChar would hold half of a surrogate pair and fail here.
        QTest::newRow("character outside the basic plane")
            << QString::fromUtf8("\xF0\x9D\x90\x80na") << "a@x.com" << QString::fromUtf8("\xF0\x9D\x90\x80na")
            << QString::fromUtf8("\xF0\x9D\x90\x80");
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, firstName);
        QFETCH(QString, initials);
        const DornellUser u{email, name, "", {}, false, false};
        QCOMPARE(u.firstName(), firstName);
        QCOMPARE(u.initials(), initials);
    }
};

QTEST_GUILESS_MAIN(TestDornellUser)
#include "tst_dornell_user.moc"
