import { NOT_AVAILABLE, type KeyDetails } from '../../lib/types';

const LINES: [string, keyof KeyDetails][] = [
  ['Verified By : ', 'verifiedBy'],
  ['Identity : ', 'identity'],
  ['Country : ', 'country'],
  ['State : ', 'state'],
  ['City : ', 'city'],
  ['Organization : ', 'organization'],
  ['Expires On : ', 'expiresOn'],
  ['Key file location : ', 'keyFileLocation'],
];

export function KeyInfoCard({ keyFileInfo }: { keyFileInfo: KeyDetails }) {
  return (
    <div className="rounded-[4px] bg-[#393E445C] p-3 text-[12px] leading-4 text-[#989AA0]">
      {LINES.map(([label, field]) => {
        // A long value (a key file's path) wraps anywhere, and past three lines is cut; the whole line is its tooltip.
        const line = label + (keyFileInfo[field] || NOT_AVAILABLE);
        return (
          <div key={field} title={line} className="line-clamp-3 wrap-anywhere">
            {line}
          </div>
        );
      })}
    </div>
  );
}
