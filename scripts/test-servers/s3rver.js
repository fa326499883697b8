// The S3 test server: @20minutes/s3rver on 127.0.0.1, which verifies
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

new S3rver({
  address: '127.0.0.1',
  port,
  directory,
  silent: true,
  configureBuckets: [{ name: bucket, configs: [] }],
})
  .run()
  .then(() => console.log('ready', port))
  .catch((err) => {
    console.error(err);
    process.exit(1);
  });
