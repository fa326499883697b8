#!/usr/bin/env python3
"""Checks of the sync_run tool against one real test server.

    sync_run_checks.py SYNC_RUN KIND

KIND is webdav, sftp, proftpd (the SFTP provider on ProFTPD's mod_sftp) or
s3; the server's variables come from the environment, as scripts/test-servers/start writes them (scripts/test sources
them before ctest). Exits 0 when every check passes, 1 when one fails, and 77
(skipped) when the server's variables are missing, unless
WENDLEMARK_REQUIRE_SERVERS=1 makes that a failure too.

The checks:
  - A folder of five synced files, after its remote folder was renamed: a
    pull and a two-way run each exit 1 with an error naming the folder, and
    all five files stay as they were.
  - A push stopped by the delete guard reports status "attention" with
    filesDeleted = the deletes the plan wanted.

Talks to 127.0.0.1 only. No credential is printed.
"""
import base64
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request
import uuid
import xml.etree.ElementTree as ET

SKIPPED = 77

REQUIRED = {
    "webdav": ["WENDLEMARK_WEBDAV_URL", "WENDLEMARK_WEBDAV_USER", "WENDLEMARK_WEBDAV_PASS"],
    "sftp": ["WENDLEMARK_SFTP_HOST", "WENDLEMARK_SFTP_PORT", "WENDLEMARK_SFTP_USER",
             "WENDLEMARK_SFTP_PASSWORD", "WENDLEMARK_SFTP_BASE_PATH",
             "WENDLEMARK_SFTP_HOST_KEY_SHA256"],
    "proftpd": ["WENDLEMARK_PROFTPD_HOST", "WENDLEMARK_PROFTPD_PORT", "WENDLEMARK_PROFTPD_USER",
                "WENDLEMARK_PROFTPD_PASSWORD", "WENDLEMARK_PROFTPD_BASE_PATH",
                "WENDLEMARK_PROFTPD_HOST_KEY_SHA256"],
    "s3": ["WENDLEMARK_S3_ENDPOINT", "WENDLEMARK_S3_PORT", "WENDLEMARK_S3_REGION",
           "WENDLEMARK_S3_BUCKET", "WENDLEMARK_S3_ACCESS_KEY", "WENDLEMARK_S3_SECRET_KEY"],
}


class Server:
    """One test server: provider specifications for it, and the folder
    operations a user would do on the server side (create, rename, remove)."""

    def __init__(self, server):
        # The provider kind, and the prefix of the server's variables.
        self.kind = "sftp" if server == "proftpd" else server
        self.prefix = "WENDLEMARK_%s_" % server.upper()
        self.env = os.environ

    def var(self, name):
        return self.env[self.prefix + name]

    def spec(self, prefix):
        e = self.env
        if self.kind == "webdav":
            return {"kind": "webdav",
                    "settings": {"baseUrl": e["WENDLEMARK_WEBDAV_URL"],
                                 "username": e["WENDLEMARK_WEBDAV_USER"]},
                    "secrets": {"password": e["WENDLEMARK_WEBDAV_PASS"]},
                    "remotePrefix": prefix}
        if self.kind == "sftp":
            return {"kind": "sftp",
                    "settings": {"host": self.var("HOST"),
                                 "port": self.var("PORT"),
                                 "username": self.var("USER"),
                                 "basePath": self.var("BASE_PATH")},
                    "secrets": {"password": self.var("PASSWORD")},
                    "remotePrefix": prefix,
                    "hostKeySha256": self.var("HOST_KEY_SHA256")}
        return {"kind": "s3",
                "settings": {"endpoint": e["WENDLEMARK_S3_ENDPOINT"],
                             "port": e["WENDLEMARK_S3_PORT"], "useSsl": "false",
                             "region": e["WENDLEMARK_S3_REGION"],
                             "bucket": e["WENDLEMARK_S3_BUCKET"]},
                "secrets": {"accessKey": e["WENDLEMARK_S3_ACCESS_KEY"],
                            "secretKey": e["WENDLEMARK_S3_SECRET_KEY"]},
                "remotePrefix": prefix}

    # --- WebDAV: requests with the test account.
    def _dav(self, method, prefix, headers=None):
        url = self.env["WENDLEMARK_WEBDAV_URL"] + urllib.parse.quote(prefix) + "/"
        request = urllib.request.Request(url, method=method, headers=headers or {})
        token = "%s:%s" % (self.env["WENDLEMARK_WEBDAV_USER"], self.env["WENDLEMARK_WEBDAV_PASS"])
        request.add_header("Authorization",
                           "Basic " + base64.b64encode(token.encode()).decode())
        try:
            with urllib.request.urlopen(request) as reply:
                return reply.status
        except urllib.error.HTTPError as error:
            return error.code

    # --- S3: the test server answers unsigned requests.
    def _s3(self, method, key="", query="", data=None):
        url = "http://%s:%s/%s/%s%s" % (self.env["WENDLEMARK_S3_ENDPOINT"],
                                        self.env["WENDLEMARK_S3_PORT"],
                                        self.env["WENDLEMARK_S3_BUCKET"],
                                        urllib.parse.quote(key), query)
        with urllib.request.urlopen(urllib.request.Request(url, method=method, data=data)) as reply:
            return reply.read()

    def _s3_keys(self, prefix):
        body = self._s3("GET", query="?prefix=" + urllib.parse.quote(prefix + "/"))
        return [el.text for el in ET.fromstring(body).iter()
                if el.tag.endswith("}Key") or el.tag == "Key"]

    def create(self, prefix):
        # A WebDAV provider never creates its remote root; the others do.
        if self.kind == "webdav" and self._dav("MKCOL", prefix) not in (201, 405):
            raise RuntimeError("cannot create the WebDAV folder " + prefix)

    def rename(self, old, new):
        if self.kind == "webdav":
            destination = self.env["WENDLEMARK_WEBDAV_URL"] + urllib.parse.quote(new) + "/"
            if self._dav("MOVE", old, {"Destination": destination}) not in (201, 204):
                raise RuntimeError("cannot rename the WebDAV folder " + old)
        elif self.kind == "sftp":
            base = self.var("BASE_PATH")
            os.rename(os.path.join(base, old), os.path.join(base, new))
        else:
            for key in self._s3_keys(old):
                self._s3("PUT", new + key[len(old):], data=self._s3("GET", key))
                self._s3("DELETE", key)

    def exists(self, prefix):
        if self.kind == "webdav":
            return self._dav("PROPFIND", prefix, {"Depth": "0"}) != 404
        if self.kind == "sftp":
            return os.path.exists(os.path.join(self.var("BASE_PATH"), prefix))
        return bool(self._s3_keys(prefix))

    def remove(self, prefix):
        if self.kind == "webdav":
            self._dav("DELETE", prefix)
        elif self.kind == "sftp":
            shutil.rmtree(os.path.join(self.var("BASE_PATH"), prefix),
                          ignore_errors=True)
        else:
            for key in self._s3_keys(prefix):
                self._s3("DELETE", key)


class Checks:
    def __init__(self, tool, server, work):
        self.tool = tool
        self.server = server
        self.work = work
        self.failures = []

    def expect(self, condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            self.failures.append(what)

    def sync_run(self, local, prefix, direction, pairing):
        spec = os.path.join(self.work, "spec-" + pairing + ".json")
        with open(spec, "w") as f:
            json.dump(self.server.spec(prefix), f)
        done = subprocess.run(
            [self.tool, local, spec, os.path.join(self.work, "index.db"), direction, "4",
             "--pairing", pairing, "--known-hosts", os.path.join(self.work, "known_hosts")],
            capture_output=True, text=True)
        try:
            report = json.loads(done.stdout)
        except ValueError:
            report = {}
        return done.returncode, report

    @staticmethod
    def tree(folder):
        out = {}
        for top, _dirs, files in os.walk(folder):
            for name in files:
                path = os.path.join(top, name)
                with open(path, "rb") as f:
                    out[os.path.relpath(path, folder)] = hashlib.md5(f.read()).hexdigest()
        return out

    def folder(self, name, files):
        path = os.path.join(self.work, name)
        for rel, content in files.items():
            os.makedirs(os.path.dirname(os.path.join(path, rel)), exist_ok=True)
            with open(os.path.join(path, rel), "w") as f:
                f.write(content)
        os.makedirs(path, exist_ok=True)
        return path

    def renamed_remote_folder(self, prefix):
        files = {"a.txt": "a", "b.txt": "bb", "c/d.txt": "ddd", "c/e.txt": "eeee", "f.md": "fffff"}
        self.server.create(prefix)
        both = self.folder("two-way", files)
        code, _ = self.sync_run(both, prefix, "twoWay", "two-way")
        self.expect(code == 0, "the first two-way run syncs five files (exit %d)" % code)
        pulled = self.folder("pulled", {})
        code, _ = self.sync_run(pulled, prefix, "pull", "pull")
        self.expect(code == 0 and len(self.tree(pulled)) == 5,
                    "the first pull brings five files (exit %d)" % code)

        self.server.rename(prefix, prefix + "-renamed")
        for local, direction, pairing in ((pulled, "pull", "pull"), (both, "twoWay", "two-way")):
            before = self.tree(local)
            code, report = self.sync_run(local, prefix, direction, pairing)
            failures = report.get("failures") or [{}]
            message = failures[-1].get("message", "")
            self.expect(code == 1, "%s after the rename exits 1 (exit %d)" % (direction, code))
            self.expect(prefix in message,
                        "%s names the folder: %s" % (direction, message or "<no message>"))
            self.expect(self.tree(local) == before and len(before) == 5,
                        "%s keeps all five files" % direction)
            self.expect(not self.server.exists(prefix),
                        "%s writes nothing under the old name" % direction)

    def attention_report(self, prefix):
        files = {"f%02d.txt" % i: "file %d" % i for i in range(12)}
        self.server.create(prefix)
        local = self.folder("guarded", files)
        code, _ = self.sync_run(local, prefix, "push", "guarded")
        self.expect(code == 0, "a push of twelve files (exit %d)" % code)
        for name in list(files)[1:]:
            os.remove(os.path.join(local, name))
        code, report = self.sync_run(local, prefix, "push", "guarded")
        self.expect(code == 3 and report.get("status") == "attention",
                    "eleven deletes of twelve stop at the delete guard (exit %d)" % code)
        self.expect(report.get("filesDeleted") == 11,
                    "the attention report counts the deletes the plan wanted: %s"
                    % report.get("filesDeleted"))


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in REQUIRED:
        print("usage: sync_run_checks.py SYNC_RUN webdav|sftp|proftpd|s3", file=sys.stderr)
        return 2
    tool, kind = sys.argv[1], sys.argv[2]
    missing = [name for name in REQUIRED[kind] if not os.environ.get(name)]
    if missing:
        required = os.environ.get("WENDLEMARK_REQUIRE_SERVERS") == "1"
        print("no %s test server (%s not set)" % (kind, missing[0]), file=sys.stderr)
        return 1 if required else SKIPPED
    server = Server(kind)
    run = "sync-run-check-%s" % uuid.uuid4().hex[:12]
    work = tempfile.mkdtemp(prefix="sync_run_checks-")
    checks = Checks(tool, server, work)
    try:
        checks.renamed_remote_folder(run)
        checks.attention_report(run + "-guard")
    finally:
        for prefix in (run, run + "-renamed", run + "-guard"):
            server.remove(prefix)
        shutil.rmtree(work, ignore_errors=True)
    if checks.failures:
        print("%d check(s) failed on %s" % (len(checks.failures), kind))
        return 1
    print("all checks passed on %s" % kind)
    return 0


if __name__ == "__main__":
    sys.exit(main())
