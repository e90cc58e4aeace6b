import net from 'node:net';

/** "::ffff:10.0.0.1" is how a dual-stack socket shows an IPv4 peer: the same address. */
function plain(address: string): string {
  const mapped = /^::ffff:(\d+\.\d+\.\d+\.\d+)$/i.exec(address);
  return mapped ? mapped[1] : address;
}

/** A list of addresses and CIDR ranges ("10.0.0.0/8", "fd00::/8"); throws on an entry that is neither. */
export function proxyList(entries: string[]): net.BlockList {
  const list = new net.BlockList();
  for (const entry of entries) {
    const [addr, bits, ...rest] = entry.trim().split('/');
    const family = net.isIP(addr);
    const prefix = Number(bits);
    const max = family === 6 ? 128 : 32;
    if (family === 0 || rest.length > 0) throw new Error(`"${entry}" is not an address or range`);
    if (bits === undefined) {
      list.addAddress(addr, family === 6 ? 'ipv6' : 'ipv4');
    } else if (/^\d{1,3}$/.test(bits) && prefix <= max) {
      list.addSubnet(addr, prefix, family === 6 ? 'ipv6' : 'ipv4');
    } else {
      throw new Error(`"${entry}" has a bad prefix length`);
    }
  }
  return list;
}

function listed(list: net.BlockList, address: string): boolean {
  const a = plain(address);
  const family = net.isIP(a);
  return family !== 0 && list.check(a, family === 6 ? 'ipv6' : 'ipv4');
}

export interface AddressRule {
  trustForwardedFor: boolean;
  /** Parsed `trustedProxies`; empty means none configured. */
  proxies: net.BlockList;
  anyProxies: boolean;
}

/** The rule as the configuration's `abuseLimits` sets it. */
export function addressRule(limits: {
  trustForwardedFor: boolean;
  trustedProxies: string[];
}): AddressRule {
  return {
    trustForwardedFor: limits.trustForwardedFor,
    proxies: proxyList(limits.trustedProxies),
    anyProxies: limits.trustedProxies.length > 0,
  };
}

/** Whether `peer` is a proxy by the rule, whose connections carry many clients' traffic. */
export function isProxyPeer(peer: string, rule: AddressRule): boolean {
  return rule.anyProxies ? listed(rule.proxies, plain(peer)) : rule.trustForwardedFor;
}

/**
 * The address a connection is counted under. X-Forwarded-For is read only as configured: from
 * listed proxies, the last entry that is not itself a listed proxy (each proxy appends the peer it
 * saw, so entries before that were written by the client and prove nothing); with only
 * `trustForwardedFor`, the first entry from any peer, as before there was a list.
 */
export function clientAddress(
  peer: string,
  forwardedFor: string | string[] | undefined,
  rule: AddressRule,
): string {
  const own = plain(peer);
  if (!rule.anyProxies && !rule.trustForwardedFor) return own;
  if (rule.anyProxies && !listed(rule.proxies, own)) return own;
  const header = Array.isArray(forwardedFor) ? forwardedFor.join(',') : (forwardedFor ?? '');
  const hops = header
    .split(',')
    .map((h) => h.trim())
    .filter(Boolean);
  if (!rule.anyProxies) return hops[0]?.slice(0, 64) ?? own;
  for (let i = hops.length - 1; i >= 0; i--) {
    if (!listed(rule.proxies, hops[i])) return plain(hops[i]).slice(0, 64);
  }
  // Every hop a proxy of our own: the first of them is as close to the player as we can tell.
  return hops.length > 0 ? plain(hops[0]).slice(0, 64) : own;
}
