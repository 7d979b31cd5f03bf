#pragma once
// Numeric fields. A number field reached with the mouse or the keyboard has its whole content
// selected, so that what is typed replaces the old value (typing 25 into a field that shows
// 1,000.00 gives 25). Decimal fields also take a typed comma as their decimal point, since
// cashiers write 1,5 for one and a half.

#include <QLineEdit>
#include <QObject>
#include <optional>

class QApplication;

// A typed number kept exactly as typed until it is read: the text is never corrected behind the
// person's back (a spin box drops a separator it does not expect, or reads a decimal comma as a
// thousands separator, and turns 12,5 into 125 without a word). Reading it either gives the
// number meant or throws ErrorValidacion with the sentence to show; a screen reads its fields
// where it saves and shows that sentence, saving nothing.
class CampoNumerico : public QLineEdit
{
    Q_OBJECT
public:
    // The name the sentences give the field (its caption, "Monto", "Cantidad").
    QString campo() const { return campo_; }
    void poner_limites(double minimo, double maximo);
    double minimo() const { return minimo_; }
    double maximo() const { return maximo_; }
    // Shows the number as the field writes it.
    void poner_valor(double valor);
    // The number typed, or ErrorValidacion with the sentence: not understood, or out of limits.
    double leer() const;
    // The same without the sentence, for what a screen previews while the person types.
    std::optional<double> valor() const;

protected:
    CampoNumerico(const QString &campo, double minimo, double maximo, QWidget *padre);
    virtual double interpretar(const QString &texto) const = 0;
    virtual QString escribir(double valor) const = 0;
    // A limit as the sentences show it.
    virtual QString en_texto(double valor) const = 0;

private:
    QString campo_;
    double minimo_;
    double maximo_;
};

// The one field for an amount of money: "1,234.50" is 1234.50 and "12,5" is refused (the comma
// separates thousands). From $0.00 to $1,000,000.00 unless told otherwise.
class CampoDinero : public CampoNumerico
{
    Q_OBJECT
public:
    explicit CampoDinero(const QString &campo, QWidget *padre = nullptr);

protected:
    double interpretar(const QString &texto) const override;
    QString escribir(double valor) const override;
    QString en_texto(double valor) const override;
};

// The one field for a quantity of an article: decimals where its unit has them ("1.5" or "1,5"
// metres), none where it counts pieces ("1.5" pieces is refused, never 15). From 0 to 999,999
// unless told otherwise.
class CampoCantidad : public CampoNumerico
{
    Q_OBJECT
public:
    CampoCantidad(const QString &campo, const QString &unidad, QWidget *padre = nullptr);
    QString unidad() const { return unidad_; }
    // The article changed: the same text is read in the new unit.
    void poner_unidad(const QString &unidad);
    // A quantity of an article of this unit to add or take: at least one step of the unit
    // (1 pz, 0.01 m, 0.001 kg) and at most `maximo`.
    void pedir_en(const QString &unidad, double maximo);

protected:
    double interpretar(const QString &texto) const override;
    QString escribir(double valor) const override;
    QString en_texto(double valor) const override;

private:
    QString unidad_;
};

// The application-wide filter of number fields (spin boxes of every kind and the typed number
// fields above, never a read-only one): selects all one event-loop turn after the field gets the focus, and after a
// click inside it unless the click dragged a selection. It never consumes an event.
class SeleccionarAlEnfocar : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};

// The application-wide filter that turns a typed "," into the decimal point in an editable
// decimal field that shows no thousands separators (where a comma can only mean the decimal
// point) and whose locale does not already write decimals with a comma.
class ComaDecimal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};

// Where a screen reads a field to save: the number typed, or nothing after showing the field's
// sentence under "Dato inválido" (the screen then saves nothing and keeps what was typed).
std::optional<double> leer_o_avisar(const CampoNumerico &campo, QWidget *padre);

// Installs both filters on the application, each created once per process on the first call;
// returns the selecting one. Called once at start-up, right after the application object exists.
SeleccionarAlEnfocar *que_las_cantidades_se_reemplacen(QApplication *app);
