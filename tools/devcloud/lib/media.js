'use strict';
// Posters (JPEG) and short videos (MP4) for a sample catalogue, made with ffmpeg.
// A few distinct videos are made once and linked for every title; posters are made per
// title up to a limit, then reused.

const { execFile } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');

const FONT = '/usr/share/fonts/opentype/inter/Inter-Bold.otf';
const PALETTE = [
  ['0x1d2b64', '0xf8cdda'], ['0x0f2027', '0x2c5364'], ['0x42275a', '0x734b6d'], ['0x134e5e', '0x71b280'],
  ['0x614385', '0x516395'], ['0x870000', '0x190a05'], ['0xcb356b', '0xbd3f32'], ['0x283c86', '0x45a247'],
];

function run(ffmpeg, args) {
  return new Promise((resolve, reject) => {
    execFile(ffmpeg, ['-hide_banner', '-loglevel', 'error', '-y', ...args], { timeout: 120000 }, (err, _out, stderr) => {
      if (err) reject(new Error(`ffmpeg failed: ${stderr || err.message}`));
      else resolve();
    });
  });
}

async function pool(items, jobs, fn) {
  let next = 0;
  const worker = async () => { while (next < items.length) { const i = next++; await fn(items[i], i); } };
  await Promise.all(Array.from({ length: Math.max(1, Math.min(jobs, items.length)) }, worker));
}

function linkOrCopy(from, to) {
  fs.mkdirSync(path.dirname(to), { recursive: true });
  fs.rmSync(to, { force: true });
  try { fs.linkSync(from, to); } catch { fs.copyFileSync(from, to); }
}

// Splits a title over two lines near its middle.
function posterText(title) {
  const words = title.split(' ');
  if (words.length < 3) return title;
  const half = Math.ceil(words.length / 2);
  return `${words.slice(0, half).join(' ')}\n${words.slice(half).join(' ')}`;
}

async function makePoster(ffmpeg, file, title, index, scratch) {
  const [c0, c1] = PALETTE[index % PALETTE.length];
  const textFile = path.join(scratch, `title-${index}.txt`);
  fs.writeFileSync(textFile, posterText(title));
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const font = fs.existsSync(FONT) ? `fontfile=${FONT}:` : '';
  await run(ffmpeg, [
    '-f', 'lavfi', '-i', `gradients=s=400x600:c0=${c0}:c1=${c1}:x0=0:y0=0:x1=400:y1=600:d=1:r=1`,
    '-frames:v', '1',
    '-vf', `drawtext=${font}textfile=${textFile}:fontsize=34:fontcolor=white:line_spacing=8:`
      + 'x=(w-text_w)/2:y=h*0.68:shadowcolor=black@0.6:shadowx=2:shadowy=2',
    '-q:v', '4', file,
  ]);
}

// Written under a name of its own and renamed into place: a cache shared by seeds running at
// once never holds a half-written clip.
async function makeVideo(ffmpeg, file, index, seconds) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const partial = `${file}.${process.pid}-${crypto.randomBytes(4).toString('hex')}.part.mp4`;
  try {
    await run(ffmpeg, [
      '-f', 'lavfi', '-i', `testsrc2=s=320x180:r=24:d=${seconds}`,
      '-f', 'lavfi', '-i', `sine=frequency=${330 + index * 110}:duration=${seconds}`,
      '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-b:a', '64k',
      '-shortest', '-movflags', '+faststart', partial,
    ]);
    fs.renameSync(partial, file);
  } finally {
    fs.rmSync(partial, { force: true });
  }
}

// Writes the catalogue's media under <objects>: posters and clips in korvane-public,
// videos in korvane-private; with `videos: false` posters only (a large catalogue for
// browsing, where a link per video would be hundreds of thousands of files).
async function writeMedia(objectsDir, catalogue, options = {}) {
  const ffmpeg = options.ffmpeg || 'ffmpeg';
  const jobs = options.jobs || os.cpus().length;
  const posterLimit = options.posterLimit ?? 400;
  const variants = options.videoVariants ?? 3;
  const seconds = options.videoSeconds ?? 4;
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'devcloud-media-'));
  try {
    const pub = path.join(objectsDir, 'korvane-public');
    const priv = path.join(objectsDir, 'korvane-private');
    // Collections show their movies' posters and videos, so they need none of their own.
    const { movies, series } = catalogue.sections;

    const cacheDir = options.cacheDir || path.join(scratch, 'videos');
    const videoFiles = [];
    for (let i = 0; i < variants; i++) {
      const name = crypto.createHash('sha1').update(`v2-${i}-${seconds}`).digest('hex').slice(0, 12);
      videoFiles.push(path.join(cacheDir, `${name}.mp4`));
    }
    if (options.videos !== false)
      await pool(videoFiles, jobs, async (file, i) => { if (!fs.existsSync(file)) await makeVideo(ffmpeg, file, i, seconds); });

    const posterTitles = [...movies, ...series];
    const made = [];
    await pool(posterTitles.slice(0, posterLimit), jobs, async (item, i) => {
      const file = path.join(pub, item.posterUrl);
      await makePoster(ffmpeg, file, item.title, i, scratch);
      made[i] = file;
    });
    posterTitles.slice(posterLimit).forEach((item, i) => linkOrCopy(made[i % made.length], path.join(pub, item.posterUrl)));

    if (options.videos === false) return;
    let v = 0;
    const nextVideo = () => videoFiles[v++ % videoFiles.length];
    for (const m of movies) {
      linkOrCopy(nextVideo(), path.join(priv, m.videoPath));
      linkOrCopy(nextVideo(), path.join(pub, m.clipUrl));
    }
    for (const s of series) {
      linkOrCopy(nextVideo(), path.join(pub, s.clipUrl));
      for (const season of catalogue.seasons[s.id].seasons) {
        for (const e of season.episodes) linkOrCopy(nextVideo(), path.join(priv, e.videoPath));
      }
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

module.exports = { writeMedia };
