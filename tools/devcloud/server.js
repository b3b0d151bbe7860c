#!/usr/bin/env node
'use strict';
// devcloud: the loopback stand-in for the document service, the backend service and the
// object store. See tools/README.md.

const fs = require('fs');
const path = require('path');
const { createDevcloud } = require('./lib/app');
const { parseOffset } = require('./lib/clock');

const USAGE = `usage: server.js --auth-host HOST:PORT --data DIR [--port N] [--project ID]
       [--state-file FILE] [--port-file FILE] [--idle-exit-minutes N] [--payment-delay-ms N]
       [--clock-offset-ms N]
The server clock runs --clock-offset-ms (else $DEVCLOUD_CLOCK_OFFSET_MS) ahead of the machine's,
behind it when negative.`;

function parseArgs(argv) {
  const opts = { port: 8090, projectId: 'demo-korvane', settings: {} };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[++i];
    };
    switch (arg) {
      case '--auth-host': opts.authHost = value(); break;
      case '--data': opts.dataDir = path.resolve(value()); break;
      case '--port': opts.port = Number(value()); break;
      case '--project': opts.projectId = value(); break;
      case '--state-file': opts.stateFile = path.resolve(value()); break;
      case '--port-file': opts.portFile = path.resolve(value()); break;
      case '--idle-exit-minutes': opts.idleExitMs = Number(value()) * 60000; break;
      case '--payment-delay-ms': opts.settings.paymentDelayMs = Number(value()); break;
      case '--clock-offset-ms': opts.settings.clockOffsetMs = parseOffset(value(), arg); break;
      case '-h': case '--help': console.log(USAGE); process.exit(0); break;
      default: throw new Error(`unknown option ${arg}`);
    }
  }
  if (!opts.authHost || !opts.dataDir) throw new Error('--auth-host and --data are required');
  if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) throw new Error('--port must be a port number');
  return opts;
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`devcloud: ${e.message}\n${USAGE}`);
    process.exit(2);
  }
  fs.mkdirSync(opts.dataDir, { recursive: true });
  const cloud = createDevcloud(opts);
  const url = await cloud.listen(opts.port, '127.0.0.1');
  if (opts.portFile) {
    const tmp = `${opts.portFile}.tmp`;
    fs.writeFileSync(tmp, `${new URL(url).port}\n`);
    fs.renameSync(tmp, opts.portFile);
  }
  console.log(`devcloud: listening on ${url} (auth emulator ${opts.authHost}, project ${opts.projectId})`);

  let stopping = false;
  const stop = async (why) => {
    if (stopping) return;
    stopping = true;
    console.log(`devcloud: stopping (${why})`);
    await cloud.close();
    process.exit(0);
  };
  process.on('SIGTERM', () => stop('SIGTERM'));
  process.on('SIGINT', () => stop('SIGINT'));

  // A run that was never stopped (a killed test run) ends on its own after a quiet spell.
  if (opts.idleExitMs > 0) {
    let timer;
    const arm = () => {
      clearTimeout(timer);
      timer = setTimeout(() => stop('idle'), opts.idleExitMs);
    };
    cloud.onActivity = arm;
    arm();
  }
}

main().catch((e) => {
  console.error(`devcloud: ${e.stack || e}`);
  process.exit(1);
});
