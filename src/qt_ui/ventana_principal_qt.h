#pragma once
// The program's one main window for the employee who logged in (module app_qt).
// This is the contract the start-up, the settings menu, the screens and the top-bar dialogs use.

#include "database/fila.h"

#include <optional>

#include <QString>
#include <QWidget>

class Database;
class QStackedWidget;

class VentanaPrincipal : public QWidget
{
    Q_OBJECT
public:
    // With no theme flag the saved preference is used.
    VentanaPrincipal(Database &db, const Fila &empleado, std::optional<bool> oscuro = std::nullopt,
                     QWidget *padre = nullptr);
    ~VentanaPrincipal() override;

    void mostrar(const QString &ident);
    QString etiqueta_de(const QString &ident) const;
    void actualizar_contadores();
    void pintar_turno();
    void aplicar_atajos();
    void repintar();
    void tras_configurar();
    void cambiar_tema(bool oscuro);
    bool encender_movil();
    void avisar_del_respaldo_externo();
    // Starts the new-version checker (first check 5 s later, then every 6 hours).
    void iniciar_buscador_actualizaciones();

    int contar_alertas();
    int contar_cuentas();
    int contar_promociones();
    int contar_notas();

    // The screen of an id, or nullptr; `pantallas()` walks them in build order.
    QWidget *_pagina(const QString &ident) const;
    QList<QWidget *> pantallas() const;

    Database &db;
    Fila empleado;
    bool oscuro = false;
    QStackedWidget *paginas = nullptr;
};
