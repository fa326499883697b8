// The S3 test server: @20minutes/s3rver on 127.0.0.1 (or
// WENDLEMARK_S3RVER_ADDRESS), which verifies
// Signature Version 4 signatures.
//   node s3rver.js PORT DATA_DIR BUCKET
// The only accepted credentials come from WENDLEMARK_S3RVER_ACCESS_KEY and
// WENDLEMARK_S3RVER_SECRET_KEY (environment, so they never show in a process
// list); the package's built-in key pair is revoked.
'use strict';
// s3rver escapes XML text with `he` and then hands it to fast-xml-parser's
// builder, which escapes it again, so a key "a&b" would be listed as
// "a&amp;amp;b" and a client reads back "a&amp;b". Real S3 escapes once: leave
// the escaping to the builder alone. (Must run before s3rver is loaded.)
const he = require('he');
he.escape = (text) => text;
// s3rver lists a bucket by walking its folder: read a folder, then stat each
// entry. An object or folder another request deletes in between makes the
// whole listing fail with 500 InternalError, where S3 itself lists what is
// there. Tests run in parallel on one bucket, each in a folder of its own:
// skip what vanished. (Must run before s3rver is loaded, which takes `walk`.)
const fs = require('fs');
const path = require('path');
const s3rverUtils = require('@20minutes/s3rver/lib/utils');
const vanished = (err) => err.code === 'ENOENT' || err.code === 'ENOTDIR';
s3rverUtils.walk = function* walk(dir, recurseFilter) {
  let names;
  try {
    names = fs.readdirSync(dir);
  } catch (err) {
    if (vanished(err)) return;
    throw err;
  }
  for (const filename of names) {
    const filePath = path.posix.join(dir, filename);
    let stats;
    try {
      stats = fs.statSync(filePath);
    } catch (err) {
      if (vanished(err)) continue;
      throw err;
    }
    if (!stats.isDirectory()) {
      yield filePath;
    } else if (!recurseFilter || recurseFilter(filePath)) {
      yield* walk(filePath, recurseFilter);
    }
  }
};
const S3rver = require('@20minutes/s3rver');
const AWSAccount = require('@20minutes/s3rver/lib/models/account');

const [port, directory, bucket] = [Number(process.argv[2]), process.argv[3], process.argv[4]];
const accessKey = process.env.WENDLEMARK_S3RVER_ACCESS_KEY;
const secretKey = process.env.WENDLEMARK_S3RVER_SECRET_KEY;
if (!port || !directory || !bucket || !accessKey || !secretKey) {
  console.error('usage: WENDLEMARK_S3RVER_ACCESS_KEY=.. WENDLEMARK_S3RVER_SECRET_KEY=.. node s3rver.js PORT DIR BUCKET');
  process.exit(2);
}

const account = AWSAccount.DUMMY_ACCOUNT;
account.revokeAccessKey('S3RVER');
account.createKeyPair(accessKey, secretKey);

const server = new S3rver({
  address: process.env.WENDLEMARK_S3RVER_ADDRESS || '127.0.0.1',
  port,
  directory,
  silent: true,
  configureBuckets: [{ name: bucket, configs: [] }],
});
// WENDLEMARK_S3RVER_REQUEST_LOG=FILE: one line per request, appended when its
// reply has gone out: "<start ms> <end ms> <client port> <method> <url>
// <status>", times since the epoch, so that a run's requests can be counted,
// their overlaps seen and each connection's requests told apart. No header is
// written, hence no credential.
const requestLog = process.env.WENDLEMARK_S3RVER_REQUEST_LOG;
if (requestLog) {
  const out = fs.createWriteStream(requestLog, { flags: 'a' });
  server.middleware.unshift(async (ctx, next) => {
    const start = Date.now();
    const clientPort = ctx.req.socket.remotePort;
    ctx.res.on('finish', () => {
      out.write(`${start} ${Date.now()} ${clientPort} ${ctx.method} ${ctx.originalUrl} ${ctx.status}\n`);
    });
    await next();
  });
}
server
  .run()
  .then(() => console.log('ready', port))
  .catch((err) => {
    console.error(err);
    process.exit(1);
  });
