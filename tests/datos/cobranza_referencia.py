# Independent side of the collections-file tests: Python's cryptography (Fernet, PBKDF2HMAC),
# hashlib and json. Reads one JSON request on stdin, writes one JSON answer on stdout.
import base64, hashlib, json, sys
from cryptography.fernet import Fernet, InvalidToken
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

def canonico(v):
    return json.dumps(v, sort_keys=True, separators=(',', ':'), ensure_ascii=False)

def suma(v):
    return hashlib.sha256(canonico(v).encode('utf-8')).hexdigest()

def llave(password, sal, iteraciones):
    kdf = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=sal, iterations=iteraciones)
    return base64.urlsafe_b64encode(kdf.derive(password.encode('utf-8')))

pedido = json.loads(sys.stdin.buffer.read().decode('utf-8'))
accion = pedido['accion']
respuesta = {}
if accion == 'sumas':
    respuesta['sumas'] = [suma(json.loads(t)) for t in pedido['textos']]
    respuesta['canonicos'] = [canonico(json.loads(t)) for t in pedido['textos']]
elif accion == 'llave':
    respuesta['llave'] = llave(pedido['password'], base64.b64decode(pedido['sal']),
                               pedido['iteraciones']).decode('ascii')
elif accion == 'sellar':
    # An envelope as the app writes it; `iteraciones` may be anything a file could carry.
    sal = base64.b64decode(pedido['sal'])
    iteraciones = pedido['iteraciones']
    datos = json.loads(pedido['datos'])
    f = Fernet(llave(pedido['password'], sal, pedido.get('derivar_con', iteraciones)))
    respuesta['sobre'] = {
        'tipo': pedido['tipo'], 'version': 1, 'generado': '2026-12-26 10:00:00',
        'cifrado': {'kdf': 'pbkdf2-sha256', 'iteraciones': iteraciones,
                    'sal': base64.b64encode(sal).decode('ascii')},
        'carga': f.encrypt(canonico(datos).encode('utf-8')).decode('ascii')}
elif accion == 'claro':
    datos = json.loads(pedido['datos'])
    respuesta['sobre'] = {'tipo': pedido['tipo'], 'version': 1,
                          'generado': '2026-12-26 10:00:00', 'datos': datos,
                          'suma_verificacion': suma(datos)}
elif accion == 'abrir':
    # A file we wrote: read as bytes from disk, opened with the password.
    with open(pedido['ruta'], 'rb') as archivo:
        sobre = json.loads(archivo.read().decode('utf-8'))
    c = sobre['cifrado']
    f = Fernet(llave(pedido['password'], base64.b64decode(c['sal']), c['iteraciones']))
    try:
        claro = f.decrypt(sobre['carga'].encode('ascii')).decode('utf-8')
        respuesta['claro'] = claro
        respuesta['canonico'] = canonico(json.loads(claro))
        respuesta['sobre'] = {k: v for k, v in sobre.items() if k != 'carga'}
    except InvalidToken:
        respuesta['error'] = 'InvalidToken'
sys.stdout.buffer.write(json.dumps(respuesta, ensure_ascii=True).encode('ascii'))
