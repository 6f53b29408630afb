// Release versions as the feed writes them: "v1.4.1", "1.10", "1.4.1.1".

/** The leading integer of a text as a lenient decimal parser reads it; no number gives 0. */
function lenientInt(part: string): number {
  const n = Number.parseInt(part, 10);
  return Number.isNaN(n) ? 0 : n;
}

function parts(version: string): number[] {
  const text = (version.startsWith('v') ? version.slice(1) : version).trim();
  return text.split('.').map(lenientInt);
}

/** 1 when a is newer than b, -1 when older, 0 when equal (a missing part counts as 0). */
export function compareVersions(a: string, b: string): 1 | 0 | -1 {
  const pa = parts(a);
  const pb = parts(b);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const x = pa[i] ?? 0;
    const y = pb[i] ?? 0;
    if (x > y) return 1;
    if (x < y) return -1;
  }
  return 0;
}
