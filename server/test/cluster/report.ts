/**
 * One row of the cluster scenarios' table from the client processes' reports, and whether the
 * scenario held: every session opened, no acknowledged write lost, none applied twice, every
 * player who lost a connection back in time (or none disconnected, where that is the promise),
 * and, where asked, connects and replies within their p99 budgets and no error at all. Replies
 * may be taken from a window of the run only (`--replies-between FROM TO`, epoch ms, by when
 * they were sent). Exits 1, naming what failed, when it did not hold.
 */
import fs from 'node:fs';
import type { ClientReport } from './clients';

const COLUMNS = [
  'scenario',
  'sessions',
  'connect p99',
  'reply p50',
  'reply p99',
  'writes acked',
  'found in Redis',
  'unanswered or busy',
  'lost',
  'applied twice',
  'disconnected',
  'back within',
  'also',
  'held',
];

function percentile(sorted: number[], p: number): number {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const ms = (n: number) => (Number.isFinite(n) ? `${Math.round(n)} ms` : '–');

function main() {
  const argv = process.argv.slice(2);
  if (argv[0] === '--header') {
    console.log(`| ${COLUMNS.join(' | ')} |`);
    console.log(`| ${COLUMNS.map(() => '---').join(' | ')} |`);
    return;
  }
  const opt: Record<string, string> = {};
  const files: string[] = [];
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--files') {
      while (argv[i + 1] !== undefined && !argv[i + 1].startsWith('--')) files.push(argv[++i]);
    } else if (argv[i] === '--no-disconnects' || argv[i] === '--no-errors') {
      opt[argv[i].slice(2)] = '1';
    } else if (argv[i] === '--replies-between') {
      opt['replies-from'] = argv[++i];
      opt['replies-to'] = argv[++i];
    } else {
      opt[argv[i].slice(2)] = argv[++i];
    }
  }
  const reports: ClientReport[] = files.map((f) => JSON.parse(fs.readFileSync(f, 'utf8')));
  const sum = (k: keyof ClientReport) => reports.reduce((n, r) => n + (r[k] as number), 0);
  const all = (k: 'connectMs' | 'replyMs') => reports.flatMap((r) => r[k]).sort((a, b) => a - b);
  const from = Number(opt['replies-from'] ?? -Infinity);
  const to = Number(opt['replies-to'] ?? Infinity);
  const replies = reports
    .flatMap((r) => r.replyMs.filter((_, i) => r.replyAt[i] >= from && r.replyAt[i] < to))
    .sort((a, b) => a - b);
  const faultAt = opt['fault-at'] ? Number(opt['fault-at']) / 1e6 : undefined;
  const recoveries = reports.flatMap((r) => r.recoveries);
  const backWithin =
    recoveries.length === 0
      ? NaN
      : Math.max(
          ...recoveries.map(
            (x) => x.back - (faultAt !== undefined && x.down >= faultAt ? faultAt : x.down),
          ),
        );
  const clients = sum('clients');
  const failed: string[] = [];
  if (reports.length === 0) failed.push('no client report');
  if (sum('sessions') !== clients)
    failed.push(`${clients - sum('sessions')} sessions never opened`);
  if (sum('lost') > 0) failed.push(`${sum('lost')} acknowledged writes lost`);
  if (sum('twice') > 0) failed.push(`${sum('twice')} writes applied twice`);
  if (sum('unrecovered') > 0) failed.push(`${sum('unrecovered')} players never back`);
  const readBack = reports.every((r) => r.readBack);
  if (readBack && sum('acked') === 0) failed.push('no write acknowledged');
  if (!readBack && reports.every((r) => r.replyMs.length === 0)) failed.push('no reply');
  if (opt['no-disconnects'] && sum('disconnects') > 0) {
    failed.push(`${sum('disconnects')} players disconnected`);
  }
  if (opt['recover-ms'] && backWithin > Number(opt['recover-ms'])) {
    failed.push(`players back only after ${Math.round(backWithin)} ms`);
  }
  const connect = all('connectMs');
  const reply = opt['replies-from'] ? replies : all('replyMs');
  const budget = (what: string, sorted: number[], key: string) => {
    const p99 = percentile(sorted, 99);
    if (opt[key] && !(p99 < Number(opt[key]))) {
      failed.push(`${what} p99 ${ms(p99)}, over ${opt[key]} ms`);
    }
  };
  budget('connect', connect, 'connect-p99-ms');
  budget('reply', reply, 'reply-p99-ms');
  const also: string[] = [];
  if (opt.memory) also.push(opt.memory);
  if (opt['failover-ms']) also.push(`replica took over in ${opt['failover-ms']} ms`);
  if (opt['whole-ms']) also.push(`a replica again after ${opt['whole-ms']} ms`);
  if (opt['unhealthy-ms']) also.push(`/healthz 503 after ${opt['unhealthy-ms']} ms`);
  if (opt['rejoin-ms']) also.push(`back in the proxy ${opt['rejoin-ms']} ms after the heal`);
  const errors = Object.entries(
    reports.reduce<Record<string, number>>((acc, r) => {
      for (const [k, v] of Object.entries(r.errors)) acc[k] = (acc[k] ?? 0) + v;
      return acc;
    }, {}),
  );
  const reasons = Object.entries(
    reports.reduce<Record<string, number>>((acc, r) => {
      for (const [k, v] of Object.entries(r.reasons ?? {})) acc[k] = (acc[k] ?? 0) + v;
      return acc;
    }, {}),
  );
  if (reasons.length > 0)
    also.push(`lost connections: ${reasons.map(([k, v]) => `${v} ${k}`).join(', ')}`);
  if (errors.length > 0) also.push(`answers: ${errors.map(([k, v]) => `${v} ${k}`).join(', ')}`);
  if (opt['no-errors'] && (errors.length > 0 || sum('disconnects') > 0)) {
    failed.push('errors or lost connections');
  }
  const row = [
    opt.title ?? opt.name ?? '',
    `${sum('sessions')}/${clients}`,
    ms(percentile(connect, 99)),
    ms(percentile(reply, 50)),
    ms(percentile(reply, 99)),
    readBack ? String(sum('acked')) : '–',
    readBack ? String(sum('stored')) : '–',
    readBack ? `${sum('doubt')} (${sum('busy')} busy)` : '–',
    readBack ? String(sum('lost')) : '–',
    readBack ? String(sum('twice')) : '–',
    String(sum('disconnects')),
    ms(backWithin),
    also.join('; ') || '–',
    failed.length === 0 ? 'yes' : 'NO',
  ];
  console.log(`| ${row.join(' | ')} |`);
  if (failed.length > 0) {
    console.error(`cluster: ${opt.name}: ${failed.join('; ')}`);
    process.exit(1);
  }
}

main();
