<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa_IR">
<context>
    <name>Localizable</name>
    <message>
        <source>RETRY_ATTEMPT</source>
        <translation>تلاش مجدد</translation>
    </message>
    <message>
        <source>ALERT</source>
        <translation>توجه</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>تأیید</translation>
    </message>
    <message>
        <source>CONFIRM</source>
        <translation>تأیید</translation>
    </message>
    <message>
        <source>CONTINUE</source>
        <translation>ادامه</translation>
    </message>
    <message>
        <source>SIGNATURE_PHOTO_NOT_USABLE</source>
        <translation>عکس قابل استفاده نبود. لطفاً دوباره عکس بگیرید.</translation>
    </message>
    <message>
        <source>CAMERA_IS_NOT_AVAIABLE</source>
        <translation>دوربین در دسترس نیست.</translation>
    </message>
    <message>
        <source>UNKNOWN_ERROR</source>
        <translation>خطای نامشخصی رخ داد. لطفاً دوباره تلاش کنید.</translation>
    </message>
    <message>
        <source>RETURN</source>
        <translation>بازگشت</translation>
    </message>
    <message>
        <source>NETWORK_CONNECTION_ERROR</source>
        <translation>لطفاً اتصال اینترنت خود را بررسی کنید و دوباره تلاش کنید.</translation>
    </message>
    <message>
        <source>COMMUNICATION_ERROR</source>
        <translation>ارتباط با سرور برقرار نشد. لطفاً دوباره تلاش کنید.</translation>
    </message>
    <message>
        <source>UPLOAD_MEDIA_WAITING_Title</source>
        <translation>لطفاً صبر کنید</translation>
    </message>
    <message>
        <source>UPLOAD_MEDIA_WAITING_MESSAGE</source>
        <translation>فایل شما در حال ارسال است؛ ممکن است چند لحظه طول بکشد.</translation>
    </message>
    <message>
        <source>RETRY_AGAIN</source>
        <translation>تلاش دوباره</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>BACK_TO_APP</source>
        <translation>بازگشت به برنامه</translation>
    </message>
    <message>
        <source>UPLOAD_PROGRESS</source>
        <translation>%1٪ ارسال شد</translation>
    </message>
    <message>
        <source>SLOW_CONNECTION</source>
        <translation>اتصال کند است. می‌توانید منتظر بمانید یا با دکمهٔ بستن خارج شوید.</translation>
    </message>
    <message>
        <source>INVALID_NATIONAL_CODE</source>
        <translation>کد ملی وارد‌شده معتبر نیست.</translation>
    </message>
    <message>
        <source>INVALID_SERIAL_CODE</source>
        <translation>شماره سریال کارت ملی معتبر نیست.</translation>
    </message>
    <message>
        <source>OUT_OF_SERVICE</source>
        <translation>سرویس موقتاً در دسترس نیست. لطفاً کمی بعد دوباره تلاش کنید.</translation>
    </message>
    <message>
        <source>CONNECTING_MESSAGE</source>
        <translation>در حال اتصال به سرور…</translation>
    </message>
    <message>
        <source>TAKING_PHOTO</source>
        <translation>عکس‌برداری از امضا</translation>
    </message>
    <message>
        <source>AT_THIS_POINT,SIGN_ON_A_WHITE_PAGE_AND_THEN_TAKE_A_PHOTO_OF_IT</source>
        <translation>اکنون روی یک برگه‌ی سفید امضا کنید و سپس از آن عکس بگیرید.</translation>
    </message>
    <message>
        <source>SIGNATURE_UPLOADING</source>
        <translation>در حال ارسال امضا…</translation>
    </message>
    <message>
        <source>BE_PRESENT</source>
        <translation>آماده شوید</translation>
    </message>
    <message>
        <source>HOLD_THE_PHONE_FIRMLY_IN_FRONT_OF_YOUR_FACE</source>
        <translation>گوشی را ثابت و روبه‌روی صورت خود نگه دارید.</translation>
    </message>
    <message>
        <source>FOLLOW_BELOW_STEPS</source>
        <translation>لطفاً نکات زیر را رعایت کنید:</translation>
    </message>
    <message>
        <source>THE_LIGHT_DOES_NOT_SHINE_FROM_BEHIND</source>
        <translation>نور از پشت سر به شما نتابد.</translation>
    </message>
    <message>
        <source>THE_FACE_SHOULD_NOT_BE_IN_SEMI_SHADOW_STATE</source>
        <translation>صورت شما در سایه یا نیم‌سایه نباشد.</translation>
    </message>
    <message>
        <source>THE_ENVIRONMENT_SHOULD_NOT_BE_FOGGY</source>
        <translation>محیط مه‌آلود یا غبارآلود نباشد.</translation>
    </message>
    <message>
        <source>DON'T_SHAKE_HAND_WHILE_TAKING_PHOTO</source>
        <translation>هنگام فیلم‌برداری دست خود را ثابت نگه دارید.</translation>
    </message>
    <message>
        <source>SENDING_VIDEO</source>
        <translation>در حال ارسال ویدئو…</translation>
    </message>
    <message>
        <source>FACE_DETECTION</source>
        <translation>در حال تشخیص چهره…</translation>
    </message>
    <message>
        <source>TRY_IN_MORE_LIGHT_ENVIROMENT</source>
        <translation>کیفیت ویدئو کافی نیست. لطفاً در محیطی روشن‌تر دوباره تلاش کنید.</translation>
    </message>
    <message>
        <source>START</source>
        <translation>شروع</translation>
    </message>
    <message>
        <source>PUT_YOUR_FACE_INSIDE_SPECIFIED_AREA</source>
        <translation>صورت خود را داخل کادر مشخص‌شده قرار دهید.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_NO_FACE</source>
        <translation>چهره‌ای دیده نمی‌شود. به دوربین نگاه کنید.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_MANY_FACES</source>
        <translation>بیش از یک چهره دیده می‌شود. فقط خودتان در تصویر باشید.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_MORE_LIGHT</source>
        <translation>نور کم است. به جای روشن‌تری بروید و پنجره را پشت دوربین نگه دارید.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_MOVE_CLOSER</source>
        <translation>نزدیک‌تر بیایید.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_MOVE_BACK</source>
        <translation>کمی عقب‌تر بروید.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_CENTER</source>
        <translation>چهره خود را وسط بیضی قرار دهید.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_HOLD_STILL</source>
        <translation>ثابت بمانید.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_READY</source>
        <translation>آماده است. دکمه شروع را بزنید.</translation>
    </message>
    <message>
        <source>FACE_GUIDE_FACE_LOST</source>
        <translation>چهره شما از کادر خارج شد. چیزی ارسال نشد؛ دوباره شروع کنید.</translation>
    </message>
    <message>
        <source>CAPTUERING</source>
        <translation>در حال ضبط…</translation>
    </message>
    <message>
        <source>VIDEO_WAS_CONFIRMED</source>
        <translation>ویدئوی شما تأیید شد.</translation>
    </message>
    <message>
        <source>VIDEO_IS_CHECKING</source>
        <translation>در حال بررسی ویدئو…</translation>
    </message>
    <message>
        <source>EVALUATING_FACE</source>
        <translation>در حال احراز هویت…</translation>
    </message>
    <message>
        <source>SUCCESSFUL_AUTHENTICATION</source>
        <translation>هویت شما با موفقیت تأیید شد.</translation>
    </message>
    <message>
        <source>ACCESSIBLE_SUCCESS_ICON</source>
        <translation>موفق</translation>
    </message>
    <message>
        <source>ACCESSIBLE_FAILURE_ICON</source>
        <translation>ناموفق</translation>
    </message>
    <message>
        <source>ACCESSIBLE_SIGNATURE_ICON</source>
        <translation>امضا روی کاغذ</translation>
    </message>
    <message>
        <source>ACCESSIBLE_NO_CONNECTION_ICON</source>
        <translation>بدون اتصال</translation>
    </message>
    <message>
        <source>ACCESSIBLE_TAKE_PHOTO</source>
        <translation>گرفتن عکس</translation>
    </message>
    <message>
        <source>ACCESSIBLE_START_RECORDING</source>
        <translation>شروع ضبط</translation>
    </message>
    <message>
        <source>ACCESSIBLE_RECORDING_STARTED</source>
        <translation>در حال ضبط. %1 ثانیه مانده.</translation>
    </message>
    <message>
        <source>ACCESSIBLE_SECONDS_LEFT</source>
        <translation>%1 ثانیه مانده</translation>
    </message>
    <message>
        <source>ACCESSIBLE_CAMERA</source>
        <translation>دوربین</translation>
    </message>
</context>
</TS>
