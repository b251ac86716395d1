// Text formatting shared by the views: media times and folder breadcrumbs.

function minutesAndSeconds(seconds: number): string {
  const minutes = Math.floor(seconds / 60);
  const secs = Math.floor(seconds % 60);
  return `${minutes}:${String(secs).padStart(2, '0')}`;
}

function isShowableTime(seconds: number | null | undefined): seconds is number {
  return typeof seconds === 'number' && Number.isFinite(seconds) && seconds !== 0;
}

/** Scrubber time: "0:00" while the time is unknown or zero. */
export function formatTime(seconds: number | null | undefined): string {
  return isShowableTime(seconds) ? minutesAndSeconds(seconds) : '0:00';
}

/** Info card time: "--:--" while the time is unknown or zero. */
export function formatDuration(seconds: number | null | undefined): string {
  return isShowableTime(seconds) ? minutesAndSeconds(seconds) : '--:--';
}

export interface Breadcrumb {
  label: string;
  fullPath: string;
}

const DRIVE_PREFIX = /^[A-Za-z]:[\\/]/;

// A backslash separates only in drive paths; elsewhere it is part of a folder's name.
function pathSegments(path: string, separators: RegExp): string[] {
  return path.split(separators).filter((segment) => segment !== '');
}

function driveBreadcrumbs(path: string): Breadcrumb[] {
  const [, ...rest] = pathSegments(path, /[\\/]/);
  const drive = `${path.slice(0, 2)}\\`;
  const crumbs: Breadcrumb[] = [{ label: drive, fullPath: drive }];
  let full = drive;
  for (const segment of rest) {
    full = `${full}${full.endsWith('\\') ? '' : '\\'}${segment}`;
    crumbs.push({ label: segment, fullPath: full });
  }
  return crumbs;
}

function slashBreadcrumbs(path: string): Breadcrumb[] {
  const crumbs: Breadcrumb[] = [{ label: 'Root (/)', fullPath: '/' }];
  let full = '';
  for (const segment of pathSegments(path, /\//)) {
    full = `${full}/${segment}`;
    crumbs.push({ label: segment, fullPath: full });
  }
  return crumbs;
}

/** The crumbs of a folder path, in drive form (C:\Users) or slash form (/home/me). */
export function buildBreadcrumbs(path: string): Breadcrumb[] {
  if (path === '') return [];
  return DRIVE_PREFIX.test(path) ? driveBreadcrumbs(path) : slashBreadcrumbs(path);
}
