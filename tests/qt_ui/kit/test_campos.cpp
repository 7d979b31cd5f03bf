/*
 * Clicks and types into real spin boxes and date fields to check that typing replaces the old
 * value, and that a comma serves as decimal point when no thousands separators are shown. The
 * behaviour is installed once on the application. Tests then add a field to the fixture's window,
 * show it with the focus elsewhere, and read the selection from the field's inner editor after a
 * short wait. The decimal comma test builds a window of its own for each row.
 */
#include "qt_ui/kit/campos_qt.h"

#include <QApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Campos : public ::testing::Test
{
protected:
    // Runs once for the whole suite because the behaviour belongs to the application, which
    // outlives each test's window.
    static void SetUpTestSuite()
    {
        que_las_cantidades_se_reemplacen(
            qobject_cast<QApplication *>(QCoreApplication::instance()));
    }

    void SetUp() override
    {
        // `otro` joins the window before the field under test, so a single Tab from it lands on
        // that field.
        capa = new QHBoxLayout(&ventana);
        otro = new QLineEdit();
        capa->addWidget(otro);
    }

    // The layout hands the field to `ventana`, which deletes it; the caller only borrows the
    // pointer.
    template <class T> T *agregar()
    {
        auto *c = new T();
        capa->addWidget(c);
        return c;
    }

    // Keyboard focus needs an active window, hence the wait. The focus then starts on `otro`, so
    // that a later click or Tab really moves it into the field.
    void mostrar()
    {
        ventana.show();
        ventana.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
        otro->setFocus();
    }

    // Spin boxes and date fields keep their text in a child QLineEdit: mouse events and selections
    // go there, while keys can be sent to the field itself.
    static QLineEdit *editor(QAbstractSpinBox *c) { return c->findChild<QLineEdit *>(); }

    // A click in the middle of the field's text, then one turn of the event loop.
    static void clic(QAbstractSpinBox *c)
    {
        QTest::mouseClick(editor(c), Qt::LeftButton, {}, editor(c)->rect().center());
        QTest::qWait(20);
    }

    QWidget ventana;
    QHBoxLayout *capa = nullptr;
    QLineEdit *otro = nullptr;
};

// The Mexican locale groups with a comma and uses a point for decimals, so 1000 is shown as
// "1,000.00", the text the tests compare with.
QDoubleSpinBox *como_dinero(QDoubleSpinBox *c)
{
    c->setLocale(QLocale(QLocale::Spanish, QLocale::Mexico));
    c->setRange(0, 1000000);
    c->setDecimals(2);
    c->setGroupSeparatorShown(true);
    c->setValue(1000);
    return c;
}

} // namespace

TEST_F(Campos, UnClicSeleccionaTodoYLoEscritoReemplaza)
{
    auto *monto = como_dinero(agregar<QDoubleSpinBox>());
    mostrar();
    ASSERT_EQ(editor(monto)->text(), "1,000.00");
    clic(monto);
    ASSERT_TRUE(monto->hasFocus());
    EXPECT_EQ(editor(monto)->selectedText(), "1,000.00");
    QTest::keyClicks(monto, "25");
    // Turns the typed text into the value at once, without Enter or a loss of focus.
    monto->interpretText();
    EXPECT_DOUBLE_EQ(monto->value(), 25.0);
}

TEST_F(Campos, ConElTabuladorTambienSeReemplaza)
{
    auto *cantidad = agregar<QSpinBox>();
    cantidad->setRange(0, 100000);
    cantidad->setValue(1000);
    mostrar();
    QTest::keyClick(otro, Qt::Key_Tab);
    QTest::qWait(20);
    ASSERT_TRUE(cantidad->hasFocus());
    EXPECT_EQ(editor(cantidad)->selectedText(), editor(cantidad)->text());
    QTest::keyClicks(cantidad, "25");
    EXPECT_EQ(cantidad->value(), 25);
}

TEST_F(Campos, UnCampoQueYaTeniaElFocoSeSeleccionaAlClic)
{
    auto *monto = como_dinero(agregar<QDoubleSpinBox>());
    mostrar();
    monto->setFocus();
    QTest::qWait(20);
    // Drops any selection left by gaining the focus, so the one read below can only come from the
    // click.
    editor(monto)->deselect();
    clic(monto);
    EXPECT_EQ(editor(monto)->selectedText(), "1,000.00");
    // A second click keeps everything selected.
    clic(monto);
    EXPECT_EQ(editor(monto)->selectedText(), "1,000.00");
}

TEST_F(Campos, UnArrastreConservaLoQueSeleccionó)
{
    auto *monto = como_dinero(agregar<QDoubleSpinBox>());
    mostrar();
    clic(monto);
    // The user drags over two digits: the release must leave them alone.
    editor(monto)->setSelection(2, 2);
    // A release with a selection already in place stands for the end of a drag. Two characters
    // from position 2 of "1,000.00" are "00", and they must survive.
    QTest::mouseRelease(editor(monto), Qt::LeftButton, {}, editor(monto)->rect().center());
    QTest::qWait(20);
    EXPECT_EQ(editor(monto)->selectedText(), "00");
}

TEST_F(Campos, UnCampoDeSoloLecturaNoSeSelecciona)
{
    auto *fijo = como_dinero(agregar<QDoubleSpinBox>());
    fijo->setReadOnly(true);
    mostrar();
    clic(fijo);
    // Nothing can be typed over a read-only amount, so the click must leave it unselected.
    EXPECT_TRUE(editor(fijo)->selectedText().isEmpty());
}

TEST_F(Campos, UnaFechaSeSeleccionaComoUnNumero)
{
    auto *fecha = agregar<QDateEdit>();
    fecha->setDisplayFormat("yyyy-MM-dd");
    fecha->setDate(QDate(2026, 3, 15));
    mostrar();
    clic(fecha);
    // A date field usually selects one section, such as the day; here the click must take year,
    // month and day together.
    EXPECT_EQ(editor(fecha)->selectedText(), "2026-03-15");
}

TEST_F(Campos, LaComaEsElPuntoDecimal)
{
    struct Caso
    {
        int decimales;
        bool miles;
        const char *tecleado;
        double esperado;
    };
    const Caso casos[] = {
        {3, false, "1,5", 1.5},     // kilos
        {2, false, "12,75", 12.75}, // metres
        {3, false, "0,125", 0.125},
        {2, true, "1,250", 1250.0}, // with thousands separators a comma stays a separator
        {2, false, "3.25", 3.25},   // the point still works
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tecleado);
        QWidget w;
        auto *capa = new QHBoxLayout(&w);
        auto *campo = new QDoubleSpinBox();
        campo->setLocale(QLocale(QLocale::Spanish, QLocale::Mexico));
        campo->setRange(0, 999999);
        campo->setDecimals(c.decimales);
        // This flag gives the comma its meaning: shown, "1,250" is read as 1250; hidden, "1,5" is
        // read as 1.5 although the locale's decimal mark is the point.
        campo->setGroupSeparatorShown(c.miles);
        // A starting value gives the typed text something to replace; if it stayed, its digits
        // would mix with the new ones.
        campo->setValue(1);
        capa->addWidget(campo);
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        campo->setFocus();
        QTest::qWait(20);
        QTest::keyClicks(campo, c.tecleado);
        campo->interpretText();
        EXPECT_DOUBLE_EQ(campo->value(), c.esperado);
    }
}

TEST_F(Campos, UnCampoEnteroNoTomaLaComa)
{
    auto *piezas = agregar<QSpinBox>();
    piezas->setRange(0, 1000);
    piezas->setValue(0);
    mostrar();
    piezas->setFocus();
    QTest::qWait(20);
    QTest::keyClicks(piezas, "1,5");
    piezas->interpretText();
    // The comma is ignored and both digits stay, giving 15: the entry is neither cut to 1 nor
    // rounded to 2.
    EXPECT_EQ(piezas->value(), 15);
}
