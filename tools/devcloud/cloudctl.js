#!/usr/bin/env node
'use strict';
// Helpers for tools/cloud:
//   cloudctl.js free-ports N                  N free loopback ports, one a line
//   cloudctl.js wait --timeout S URL...       waits until every URL answers HTTP
//   cloudctl.js seed --devcloud URL [--media] seeds the default catalogue and accounts

const http = require('http');
const net = require('net');

function freePorts(n) {
  return new Promise((resolve, reject) => {
    const servers = [];
    const next = () => {
      if (servers.length === n) {
        const ports = servers.map((s) => s.address().port);
        let open = servers.length;
        for (const s of servers) s.close(() => { if (--open === 0) resolve(ports); });
        return;
      }
      const s = net.createServer();
      s.once('error', reject);
      s.listen(0, '127.0.0.1', () => { servers.push(s); next(); });
    };
    next();
  });
}

function answers(url) {
  return new Promise((resolve) => {
    const req = http.get(url, { timeout: 1000 }, (res) => { res.resume(); resolve(true); });
    req.on('timeout', () => { req.destroy(); resolve(false); });
    req.on('error', () => resolve(false));
  });
}

async function waitFor(urls, timeoutS) {
  const deadline = Date.now() + timeoutS * 1000;
  const pending = new Set(urls);
  while (pending.size) {
    for (const url of [...pending]) if (await answers(url)) pending.delete(url);
    if (!pending.size) break;
    if (Date.now() > deadline) throw new Error(`no answer from ${[...pending].join(', ')} after ${timeoutS} s`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

function post(url, body) {
  return new Promise((resolve, reject) => {
    const text = JSON.stringify(body);
    const req = http.request(url, {
      method: 'POST', headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) },
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const reply = Buffer.concat(chunks).toString('utf8');
        if (res.statusCode !== 200) reject(new Error(`${url}: ${res.statusCode} ${reply}`));
        else resolve(JSON.parse(reply));
      });
    });
    req.on('error', reject);
    req.end(text);
  });
}

// The default accounts; e-mails and passwords can be set in the environment.
function defaultAccounts(env = process.env) {
  return [
    { email: env.KORVANE_VIEWER_EMAIL || 'viewer@korvane.test', password: env.KORVANE_VIEWER_PASSWORD || 'viewer-pass-1',
      displayName: 'Vera Viewer', role: 'viewer' },
    { email: env.KORVANE_DJ_EMAIL || 'dj@korvane.test', password: env.KORVANE_DJ_PASSWORD || 'dj-pass-1',
      displayName: 'DJ Kanzi', role: 'dj' },
  ];
}

async function seed(devcloud, media) {
  const accounts = defaultAccounts();
  const reply = await post(`${devcloud}/__admin/seed`, {
    catalogue: { movies: 24, series: 8, collections: 6, seasonsPerSeries: [1, 3], episodesPerSeason: [3, 6], seed: 7,
      media, posterLimit: 400, videoSeconds: 4 },
    users: accounts,
  });
  const c = reply.catalogue;
  console.log(`cloud: catalogue of ${c.movies} movies, ${c.series} series (${c.seasons} seasons, `
    + `${c.episodes} episodes), ${c.collections} collections${media ? ' with posters and videos' : ''}`);
  for (const a of accounts) console.log(`cloud: ${a.role.padEnd(6)} account  ${a.email}  password: ${a.password}`);
}

async function main() {
  const [cmd, ...args] = process.argv.slice(2);
  if (cmd === 'free-ports') {
    for (const p of await freePorts(Number(args[0] || 1))) console.log(p);
  } else if (cmd === 'wait') {
    let timeout = 60;
    const urls = [];
    for (let i = 0; i < args.length; i++) {
      if (args[i] === '--timeout') timeout = Number(args[++i]);
      else urls.push(args[i]);
    }
    await waitFor(urls, timeout);
  } else if (cmd === 'seed') {
    const i = args.indexOf('--devcloud');
    if (i < 0 || !args[i + 1]) throw new Error('seed needs --devcloud URL');
    await seed(args[i + 1], args.includes('--media'));
  } else {
    throw new Error(`unknown command ${cmd || ''}`);
  }
}

if (require.main === module) {
  main().catch((e) => {
    console.error(`cloudctl: ${e.message}`);
    process.exit(1);
  });
}

module.exports = { freePorts, waitFor, defaultAccounts };
