#pragma once
// The employees screen: who may log in and with which role. Removing an employee only takes away
// their access (their user name is written into sales and shifts); an inactive one can be
// deleted for good from its own window. The store keeps at least one active administrator.

#include "database/fila.h"
#include "qt_ui/kit/dialogo_bajas_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"

#include <QLatin1StringView>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

inline constexpr QLatin1StringView FONDO_INACTIVO{"#eeeeee"};
inline constexpr QLatin1StringView FONDO_INACTIVO_OSCURO{"#3a3a3a"};

class TabEmpleados : public PantallaTabla
{
    Q_OBJECT
public:
    TabEmpleados(Database &db, std::function<QString()> empleado_getter = {}, bool oscuro = false,
                 QWidget *parent = nullptr);
    void agregar();
    void editar();
    void eliminar();
    void inactivos();

    QPushButton *boton_agregar = nullptr;
    QPushButton *boton_editar = nullptr;
    QPushButton *boton_eliminar = nullptr;
    QPushButton *boton_inactivos = nullptr;

protected:
    QList<Columna> columnas() override;
    Filas buscar(const QString &texto) override;
    QString texto_pie(const Filas &filas) override;
    void poner_botones(QHBoxLayout *barra) override;
    void al_doble_clic() override;
    QString titulo() const override;
    QString ayuda_busqueda() const override;
    QString fondo_fila(const Fila &fila) const override;
    void tras_preparar() override;

private:
    void al_cambiar_seleccion();
    void recargar();
    QString usuario() const;
};

class FormularioEmpleado : public DialogoConMarco
{
    Q_OBJECT
public:
    FormularioEmpleado(QWidget *padre, Database &db, std::optional<Fila> empleado = std::nullopt,
                       std::function<QString()> empleado_getter = {});
    void guardar();
    bool guardado = false;

    QLineEdit *nombre = nullptr;
    QLineEdit *usuario = nullptr;
    QLineEdit *contrasena = nullptr;
    QLineEdit *repetida = nullptr;
    QCheckBox *es_admin = nullptr;
    QCheckBox *activo = nullptr;

private:
    void al_marcar_admin(bool marcado);

    Database &db_;
    std::optional<Fila> empleado_;
    std::function<QString()> empleado_getter_;
};

class DialogoEmpleadosInactivos : public DialogoDeBajas
{
    Q_OBJECT
public:
    DialogoEmpleadosInactivos(QWidget *padre, Database &db, std::function<QString()> empleado_getter = {});
    void refrescar();
    void eliminar_para_siempre();

private:
    Database &db_;
    std::function<QString()> empleado_getter_;
};
