// The table's cells when its shape changes: what stays, what goes, and what a
// new row or column holds.

#include "framework/Application.h"
#include "framework/StringGrid.h"

#include <QTest>

class TestStringGrid : public QObject {
    Q_OBJECT

private slots:
    void cellsSurviveShapeChanges();
};

void TestStringGrid::cellsSurviveShapeChanges() {
    framework::StringGrid grid;
    grid.setColumnCount(2);
    grid.setRowCount(3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            grid.setCell(column, row, QStringLiteral("%1,%2").arg(column).arg(row));

    grid.setColumnCount(3); // a new column is empty, the others keep their places
    QCOMPARE(grid.cell(1, 2), u"1,2"_qs);
    QCOMPARE(grid.cell(0, 1), u"0,1"_qs);
    QCOMPARE(grid.cell(2, 1), QString());

    grid.setRowCount(100000); // many rows at once, all empty
    QCOMPARE(grid.rowCount(), 100000);
    QCOMPARE(grid.cell(1, 2), u"1,2"_qs);
    QCOMPARE(grid.cell(0, 99999), QString());
    grid.setCell(2, 99999, QStringLiteral("last"));
    QCOMPARE(grid.cell(2, 99999), u"last"_qs);

    grid.setColumnCount(1); // the first column stays
    QCOMPARE(grid.cell(0, 2), u"0,2"_qs);
    QCOMPARE(grid.cell(1, 2), QString());

    grid.setRowCount(2); // rows cut off are gone, also when they come back
    grid.setRowCount(3);
    QCOMPARE(grid.cell(0, 1), u"0,1"_qs);
    QCOMPARE(grid.cell(0, 2), QString());
    QCOMPARE(grid.cell(0, 3), QString()); // outside: empty, no crash
}

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    TestStringGrid test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stringgrid.moc"
