/*
 * Declares the abstract tab for outside charges and the two screens built on it. The base owns
 * what both have in common: type list, filter, money fields, total and history model. A screen
 * adds its own input fields and turns the hooks into database, report and dialog calls. A
 * registration hands the hooks a type id, an amount and a commission; the phone number or the
 * reference is read by the screen itself from its own fields.
 */
#pragma once
// The two counter screens that record outside charges (phone top-ups, bill payments): they do
// not perform the operation, they record what was charged with the shop's commission so the
// shift's cash count includes it. One base lays out the screen and runs registration, history,
// filter and export through the hooks each screen supplies.
#include "database/fila.h"
#include "qt_ui/kit/pantalla_base_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "reportes/hoja_reporte.h"

#include <memory>
#include <optional>

class DialogoTipos;
class QComboBox;
class CampoDinero;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// Used both as the maximum length of the two phone fields and as the exact length the check
// demands. The field's label spells out the 10 in its own text, so a change here has to be made
// there too.
inline constexpr int DIGITOS_TELEFONO = 10;
inline constexpr QLatin1StringView TODAS{"Todas"};

// Both screens fill this by position, so inserting or reordering a member shifts every text after
// it. Both also replace the default of texto_gestionar.
struct TextosMostrador
{
    QString titulo, icono, aviso, etiqueta_tipo, texto_gestionar = QStringLiteral("Gestionar"),
                                                 singular_tipo, etiqueta_monto, texto_boton,
                                                 archivo_reporte;
};

class TabDeMostrador : public PantallaBase
{
    Q_OBJECT
public:
    TabDeMostrador(Database &db, EmpleadoGetter empleado_getter, bool oscuro, TextosMostrador textos,
                   QWidget *padre = nullptr);
    // Types first, then the history.
    void refrescar() override;
    void registrar();
    void exportar();
    void gestionar_tipos();

    QComboBox *lista_tipos() const { return tipos_; }
    QComboBox *lista_filtro() const { return filtro_; }
    CampoDinero *campo_monto() const { return monto_; }
    CampoDinero *campo_comision() const { return comision_; }
    QLabel *etiqueta_total() const { return total_; }
    ModeloTabla *modelo_historial() const { return historial_; }

protected:
    // Second phase of construction, called by each screen's own constructor once its part
    // exists (a base cannot call the hooks of a part not yet built).
    void armar();

    // The screens fill this grid from row 1 down, with labels in column 0 and fields across
    // columns 1 and 2; top-ups go as far as row 3. They leave row 0 alone.
    virtual void _poner_campos_propios(QGridLayout *rejilla) = 0;
    virtual QList<Columna> columnas_historial() = 0;
    virtual Filas _listar_tipos() = 0;
    virtual Filas _historial(std::optional<qint64> tipo_id) = 0;
    // Receives just the values common to both screens; the override adds its own field's text and
    // usuario().
    virtual void _registrar_en_la_base(qint64 tipo_id, double monto, double comision) = 0;
    // The caller owns the dialog although the tab is its Qt parent: deleting it first detaches it
    // from the parent, so it isn't deleted twice.
    virtual std::unique_ptr<DialogoTipos> _abrir_gestion_de_tipos() = 0;
    virtual HojaReporte _imagen_del_historial(const Filas &filas, const QString &filtro_texto) = 0;
    virtual bool _confirmar(double monto, double comision) = 0;
    // Has a default so that a screen without further checks can leave it alone; an override runs
    // it first and then adds its own.
    virtual bool _puede_registrar();
    virtual void _limpiar();

    // Asks the getter on each call instead of keeping a copy; without a getter, the screens'
    // default, the name is empty.
    QString usuario() const { return empleado_getter ? empleado_getter() : QString(); }
    // May be empty. Both _confirmar overrides dereference it directly, so a type must be chosen
    // before they run.
    std::optional<Fila> tipo_elegido() const;
    static QString miles(double monto);

    const TextosMostrador textos;

private:
    void refrescar_tipos();
    void refrescar_historial();
    void proponer_comision();
    void actualizar_total();

    Filas tipos_cargados_;
    QComboBox *tipos_ = nullptr;
    QComboBox *filtro_ = nullptr;
    CampoDinero *monto_ = nullptr;
    CampoDinero *comision_ = nullptr;
    QLabel *total_ = nullptr;
    ModeloTabla *historial_ = nullptr;
};

class TabRecargas : public TabDeMostrador
{
    Q_OBJECT
public:
    TabRecargas(Database &db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                QWidget *padre = nullptr);
    QLineEdit *campo_telefono() const { return telefono_; }
    QLineEdit *campo_confirmacion() const { return confirmacion_; }

protected:
    void _poner_campos_propios(QGridLayout *rejilla) override;
    QList<Columna> columnas_historial() override;
    Filas _listar_tipos() override;
    Filas _historial(std::optional<qint64> tipo_id) override;
    void _registrar_en_la_base(qint64 tipo_id, double monto, double comision) override;
    std::unique_ptr<DialogoTipos> _abrir_gestion_de_tipos() override;
    HojaReporte _imagen_del_historial(const Filas &filas, const QString &filtro_texto) override;
    bool _confirmar(double monto, double comision) override;
    bool _puede_registrar() override;
    void _limpiar() override;

private:
    QLineEdit *telefono_ = nullptr;
    QLineEdit *confirmacion_ = nullptr;
};

class TabPagosServicios : public TabDeMostrador
{
    Q_OBJECT
public:
    TabPagosServicios(Database &db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                      QWidget *padre = nullptr);
    QLineEdit *campo_referencia() const { return referencia_; }

protected:
    void _poner_campos_propios(QGridLayout *rejilla) override;
    QList<Columna> columnas_historial() override;
    Filas _listar_tipos() override;
    Filas _historial(std::optional<qint64> tipo_id) override;
    void _registrar_en_la_base(qint64 tipo_id, double monto, double comision) override;
    std::unique_ptr<DialogoTipos> _abrir_gestion_de_tipos() override;
    HojaReporte _imagen_del_historial(const Filas &filas, const QString &filtro_texto) override;
    bool _confirmar(double monto, double comision) override;
    void _limpiar() override;

private:
    QLineEdit *referencia_ = nullptr;
};
