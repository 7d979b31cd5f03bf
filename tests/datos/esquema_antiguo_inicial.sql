-- A shop's file as one of the first versions left it: none of the columns added since, several
-- tables and indexes that did not exist yet, and a few rows of every kind the opening must fix up.
PRAGMA foreign_keys = ON;
BEGIN;

CREATE TABLE productos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    descripcion TEXT,
    categoria TEXT,
    precio_costo REAL NOT NULL DEFAULT 0,
    precio_venta REAL NOT NULL DEFAULT 0,
    proveedor TEXT,
    activo INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE variantes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    producto_id INTEGER NOT NULL REFERENCES productos(id),
    talla TEXT,
    color TEXT,
    codigo TEXT UNIQUE,
    stock INTEGER NOT NULL DEFAULT 0,
    stock_minimo INTEGER NOT NULL DEFAULT 5,
    precio_venta REAL,
    precio_costo REAL,
    activo INTEGER NOT NULL DEFAULT 1,
    es_ejemplo INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE ventas (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha TEXT NOT NULL,
    total REAL NOT NULL,
    costo_total REAL NOT NULL,
    metodo_pago TEXT,
    cliente TEXT,
    recibido REAL,
    cambio REAL
);
CREATE INDEX idx_ventas_fecha ON ventas (fecha);
CREATE TABLE abonos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    venta_id INTEGER NOT NULL REFERENCES ventas(id),
    fecha TEXT NOT NULL,
    monto REAL NOT NULL,
    empleado_usuario TEXT
);
CREATE TABLE venta_detalle (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    venta_id INTEGER NOT NULL REFERENCES ventas(id),
    variante_id INTEGER REFERENCES variantes(id),
    nombre_producto TEXT NOT NULL,
    variante_desc TEXT,
    cantidad INTEGER NOT NULL,
    precio_unitario REAL NOT NULL,
    costo_unitario REAL NOT NULL,
    subtotal REAL NOT NULL
);
CREATE TABLE config (
    clave TEXT PRIMARY KEY,
    valor TEXT
);
CREATE TABLE empleados (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    usuario TEXT UNIQUE NOT NULL,
    password_hash TEXT NOT NULL,
    nombre_completo TEXT NOT NULL,
    es_admin INTEGER NOT NULL DEFAULT 0,
    activo INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE clientes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    telefono TEXT NOT NULL,
    correo TEXT,
    direccion TEXT,
    activo INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE proveedores (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    contacto TEXT,
    telefono TEXT,
    correo TEXT,
    direccion TEXT,
    notas TEXT,
    activo INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE servicios (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    costo REAL NOT NULL,
    activo INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE promociones (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tipo TEXT NOT NULL,
    producto_id INTEGER REFERENCES productos(id),
    nombre_producto TEXT,
    porcentaje REAL,
    dia_semana INTEGER,
    activo INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE compras (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha TEXT NOT NULL,
    proveedor_id INTEGER NOT NULL REFERENCES proveedores(id),
    nombre_proveedor TEXT NOT NULL,
    total REAL NOT NULL,
    notas TEXT,
    empleado_usuario TEXT
);
CREATE TABLE compra_detalle (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    compra_id INTEGER NOT NULL REFERENCES compras(id),
    variante_id INTEGER REFERENCES variantes(id),
    nombre_producto TEXT NOT NULL,
    variante_desc TEXT,
    cantidad INTEGER NOT NULL,
    costo_unitario REAL NOT NULL,
    subtotal REAL NOT NULL
);
CREATE TABLE deudas_iniciales (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cliente_id INTEGER NOT NULL REFERENCES clientes(id),
    monto_original REAL NOT NULL,
    saldo_pendiente REAL NOT NULL,
    fecha TEXT NOT NULL,
    nota TEXT,
    empleado_usuario TEXT,
    capturada_en TEXT NOT NULL
);
CREATE TABLE auditoria (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha TEXT NOT NULL,
    empleado_usuario TEXT,
    accion TEXT NOT NULL,
    entidad TEXT,
    entidad_id INTEGER,
    detalle TEXT
);
CREATE TABLE sync_operaciones (
    uuid TEXT PRIMARY KEY,
    tipo TEXT NOT NULL,
    fecha_operacion TEXT,
    fecha_aplicada TEXT NOT NULL,
    resultado TEXT NOT NULL,
    detalle TEXT
);

INSERT INTO config VALUES ('nombre_quelmora', 'Papelería La Pluma');
INSERT INTO empleados VALUES (1, 'admin', 'sal$hash', 'Administración', 1, 1);
INSERT INTO proveedores VALUES (1, 'Papelera del Centro', 'Rosa', '5550001111', NULL, 'Centro 12', NULL, 1);
INSERT INTO productos VALUES (1, 'Cuaderno profesional', 'Scribe', 'Cuadernos', 20, 35, 'Papelera del Centro', 1);
INSERT INTO productos VALUES (2, 'Lápiz', 'Mirado', 'Escritura', 3, 6, NULL, 1);
INSERT INTO variantes VALUES (1, 1, NULL, 'Azul', '750100000001', 10, 5, NULL, NULL, 1, 0);
INSERT INTO variantes VALUES (2, 1, NULL, 'Rojo', '750100000002', 3, 5, 36, NULL, 1, 0);
INSERT INTO variantes VALUES (3, 2, NULL, NULL, NULL, 100, 20, NULL, NULL, 1, 0);
INSERT INTO clientes VALUES (1, 'Ana López', '5512345678', NULL, NULL, 1);
INSERT INTO clientes VALUES (2, 'Juan Pérez', '5587654321', 'juan@example.com', NULL, 1);
INSERT INTO ventas VALUES (1, '2024-02-10 11:00:00', 41, 23, 'Efectivo', 'Ana López', 50, 9);
INSERT INTO venta_detalle VALUES (1, 1, 1, 'Cuaderno profesional', 'Azul', 1, 35, 20, 35);
INSERT INTO venta_detalle VALUES (2, 1, 3, 'Lápiz', NULL, 1, 6, 3, 6);
INSERT INTO abonos VALUES (1, 1, '2024-02-11 10:00:00', 10, 'admin');
INSERT INTO servicios VALUES (1, 'Copia blanco y negro', 1.5, 1);
INSERT INTO promociones VALUES (1, 'PORCENTAJE_DIA', NULL, NULL, 10, 4, 1);
INSERT INTO promociones VALUES (2, '2X1', 1, 'Cuaderno profesional', NULL, NULL, 1);
INSERT INTO promociones VALUES (3, 'PORCENTAJE_DIA', NULL, NULL, 5, 0, 1);
INSERT INTO compras VALUES (1, '2024-01-15 09:00:00', 1, 'Papelera del Centro', 200, NULL, 'admin');
INSERT INTO compra_detalle VALUES (1, 1, 1, 'Cuaderno profesional', 'Azul', 10, 20, 200);

-- Two erasings of the history; only the latest counts.
INSERT INTO auditoria VALUES (1, '2024-01-01 08:00:00', 'admin', 'BORRAR_HISTORIAL', 'sistema', NULL, 'Se borró el historial.');
INSERT INTO auditoria VALUES (2, '2024-03-01 10:00:00', 'admin', 'BORRAR_HISTORIAL', 'sistema', NULL, 'Se borró el historial.');
INSERT INTO auditoria VALUES (3, '2024-04-01 10:00:00', 'admin', 'EDITAR_PRODUCTO', 'producto', 1, 'Se editó el producto.');

INSERT INTO deudas_iniciales VALUES (2, 1, 100, 100, '2024-01-20', 'Cuaderno de fiado', 'admin', '2024-01-20 10:00:00');
INSERT INTO deudas_iniciales VALUES (3, 2, 50, 50, '2024-03-01', NULL, 'admin', '2024-03-01 09:00:00');
INSERT INTO deudas_iniciales VALUES (7, 1, 150, 150, '2024-03-05', NULL, 'admin', '2024-03-05 09:00:00');

INSERT INTO sync_operaciones VALUES ('deuda-ok', 'deuda_nueva', '2024-03-05 09:58:00', '2024-03-05 10:00:00', 'aplicada', 'Deuda anterior #7 de Ana López por $150.00');
INSERT INTO sync_operaciones VALUES ('deuda-duplicada', 'deuda_nueva', NULL, '2024-03-06 10:00:00', 'duplicada', 'Deuda anterior #7');
INSERT INTO sync_operaciones VALUES ('deuda-misma-hora', 'deuda_nueva', NULL, '2024-03-05 09:00:00', 'aplicada', 'Deuda anterior #7');
INSERT INTO sync_operaciones VALUES ('deuda-antes-de-capturar', 'deuda_nueva', NULL, '2024-03-05 08:59:59', 'aplicada', 'Deuda anterior #7');
INSERT INTO sync_operaciones VALUES ('deuda-inexistente', 'deuda_nueva', NULL, '2024-03-05 10:00:00', 'aplicada', 'Deuda anterior #99');
INSERT INTO sync_operaciones VALUES ('deuda-antes-del-borrado', 'deuda_nueva', NULL, '2024-02-01 12:00:00', 'aplicada', 'Deuda anterior #2');
INSERT INTO sync_operaciones VALUES ('deuda-al-borrar', 'deuda_nueva', NULL, '2024-03-01 10:00:00', 'aplicada', 'Deuda anterior #3');
INSERT INTO sync_operaciones VALUES ('deuda-tras-borrar', 'deuda_nueva', NULL, '2024-03-01 10:00:01', 'aplicada', 'Deuda anterior #3');
INSERT INTO sync_operaciones VALUES ('deuda-rechazada', 'deuda_nueva', NULL, '2024-03-05 10:00:00', 'rechazada', 'Deuda anterior #7');
INSERT INTO sync_operaciones VALUES ('deuda-sin-numero', 'deuda_nueva', NULL, '2024-03-05 10:00:00', 'aplicada', 'Deuda anterior #');
INSERT INTO sync_operaciones VALUES ('deuda-no-al-inicio', 'deuda_nueva', NULL, '2024-03-05 10:00:00', 'aplicada', 'Se creó la Deuda anterior #7');
INSERT INTO sync_operaciones VALUES ('deuda-sin-detalle', 'deuda_nueva', NULL, '2024-03-05 10:00:00', 'aplicada', NULL);
INSERT INTO sync_operaciones VALUES ('cliente-nuevo', 'cliente_nuevo', NULL, '2024-03-05 10:00:00', 'aplicada', 'Cliente #12 Juan Pérez');
INSERT INTO sync_operaciones VALUES ('cliente-antes-del-borrado', 'cliente_nuevo', NULL, '2024-02-01 12:00:00', 'aplicada', 'Cliente #5');
INSERT INTO sync_operaciones VALUES ('cliente-ya-existia', 'cliente_nuevo', NULL, '2024-03-05 10:00:00', 'aplicada', 'Ya existía como Juan Pérez (#3), se unió con (#9).');
INSERT INTO sync_operaciones VALUES ('cliente-segunda-linea', 'cliente_nuevo', NULL, '2024-03-05 10:00:00', 'duplicada', 'Ya existía como Juan (#4)' || char(10) || 'Ver también (#8)');
INSERT INTO sync_operaciones VALUES ('cliente-numero-en-otra-linea', 'cliente_nuevo', NULL, '2024-03-05 10:00:00', 'aplicada', 'Ya existía como Juan' || char(10) || '(#5)');
INSERT INTO sync_operaciones VALUES ('cliente-patron-de-deuda', 'cliente_nuevo', NULL, '2024-03-05 10:00:00', 'aplicada', 'Deuda anterior #7');
INSERT INTO sync_operaciones VALUES ('cliente-rechazado', 'cliente_nuevo', NULL, '2024-03-05 10:00:00', 'rechazada', 'Cliente #6');
INSERT INTO sync_operaciones VALUES ('venta-terminal', 'venta_terminal', '2024-03-05 09:00:00', '2024-03-05 10:00:00', 'aplicada', 'Cliente #7');

COMMIT;
