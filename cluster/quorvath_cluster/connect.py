"""Reaching the cluster safely. Whoever can talk to a Dask scheduler runs code
as the workers' user on every machine, so nothing here talks plaintext beyond
this machine unless told to (--insecure), and a local cluster, on loopback
that every local user shares, takes only a client holding its certificate."""
import ipaddress
import json
import logging
import os
import socket

from .options import UsageError


def _host(address):
    rest = address.split("://", 1)[-1]
    if rest.startswith("["):
        return rest[1:].split("]", 1)[0]
    return rest.rsplit(":", 1)[0] if rest.count(":") == 1 else rest


def is_loopback(host):
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        pass
    try:
        infos = socket.getaddrinfo(host, None)
    except OSError:
        return False
    return bool(infos) and all(ipaddress.ip_address(i[4][0].split("%")[0]).is_loopback for i in infos)


def scheduler_address(o):
    """The address to reach, from --scheduler or --scheduler-file; UsageError
    where reaching it would not be safe."""
    address = o.scheduler
    if o.scheduler_file is not None:
        try:
            with open(o.scheduler_file, "rb") as f:
                address = json.loads(f.read())["address"]
        except (OSError, ValueError, KeyError, TypeError) as e:
            raise UsageError("cannot read a scheduler address from %s: %s" %
                             (o.scheduler_file, getattr(e, "strerror", None) or e)) from None
    if not isinstance(address, str) or not address:
        raise UsageError("no scheduler address")
    scheme = address.split("://", 1)[0] if "://" in address else "tcp"
    if o.tls_cert is not None:
        if scheme != "tls":
            raise UsageError("the --tls-* options need a tls:// scheduler, not " + address)
        return address
    if scheme == "tls":
        raise UsageError("%s needs --tls-ca-file, --tls-cert and --tls-key" % address)
    if not is_loopback(_host(address)) and not o.insecure:
        raise UsageError("%s is plaintext and not on this machine: whoever reaches it runs code on every worker; "
                         "use a tls:// scheduler with --tls-ca-file, --tls-cert and --tls-key "
                         "(or --insecure on a network you trust)" % address)
    return address


def client_security(o):
    from distributed.security import Security
    if o.tls_cert is None:
        return None
    for path in (o.tls_ca_file, o.tls_cert, o.tls_key):
        if not os.access(path, os.R_OK):
            raise UsageError("cannot read " + path)
    return Security(tls_ca_file=o.tls_ca_file, tls_client_cert=o.tls_cert, tls_client_key=o.tls_key,
                    require_encryption=True)


def start_local(n):
    """A local cluster of n worker processes: every listener (scheduler,
    workers, nannies, dashboards) on 127.0.0.1, and mutual TLS with a
    certificate made for this run and held in memory only."""
    from distributed import LocalCluster
    from distributed.security import Security
    security = Security.temporary()
    cluster = LocalCluster(n_workers=n, threads_per_worker=1, processes=True, protocol="tls", host="127.0.0.1",
                           security=security, silence_logs=logging.CRITICAL, dashboard_address="127.0.0.1:0",
                           worker_dashboard_address="127.0.0.1:0")
    return cluster, security
